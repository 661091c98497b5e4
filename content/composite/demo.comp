# The demo characters' composite data (archive file 13290): one race,
# professions 1 and 2, both sexes. Ids: 1 skeleton, 2 face, 3 hair, 4..7
# body parts (types 3, 5, 6, 4: chest, legs, feet, hands), 8 emblem, 9..12
# armour (chest and legs of professions 1 and 2, dyed through a mask),
# 13 and 14 the robe pieces the costume puts in the chest slot, 2801 the
# costume body itself. The previews' skeleton list (type 2) names the same
# skeleton. Format: tools/content/contentcomp.cpp.
races 1
list 0 1 1 1
list 0 1 2 1
list 0 1 11 2
list 0 1 10 2
list 0 1 13 3
list 0 1 12 3
list 0 1 3 4
list 0 1 5 5
list 0 1 6 6
list 0 1 4 7
list 0 1 9 8
list 0 2 1 1
list 0 2 2 1
list 0 2 11 2
list 0 2 10 2
list 0 2 13 3
list 0 2 12 3
list 0 2 3 4
list 0 2 5 5
list 0 2 6 6
list 0 2 4 7
list 0 2 9 8
record 1 0 0 0=20500 5=20500
record 2 0 1 0=20501 5=20501 1=12402 6=12402 3=12402 8=12402
record 3 0 2 0=20502 5=20502 1=12404 6=12404
record 4 0 3 0=20503 5=20503 3=12400 8=12400
record 5 0 3 0=20504 5=20504 3=12400 8=12400
record 6 0 3 0=20505 5=20505 3=12400 8=12400
record 7 0 3 0=20506 5=20506 3=12400 8=12400
record 8 0 4 0=20507 5=20507 1=12410 6=12410
record 9 1 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 10 2 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 11 1 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 12 2 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 13 1 14 0=20510 5=20510 1=12412 6=12412
record 14 2 14 0=20510 5=20510 1=12412 6=12412
record 2801 0 16 0=20510 5=20510 1=12412 6=12412
