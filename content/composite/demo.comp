# The demo characters' composite data (archive file 13290): three races
# (chapters 1 to 3), professions 1 to 6 in race 0, 7 and 8 in race 1, 9 and
# 10 in race 2 (a profession of every chapter shown in another race uses
# race 0's lists), both sexes. Ids: 1 skeleton, 2 face, 3 hair, 4..7 body
# parts (types 3, 5, 6, 4: chest, legs, feet, hands), 8 emblem, 9..12
# armour (chest and legs of professions 1 and 2, dyed through a mask), 13
# and 14 the robe pieces the costume puts in the chest slot, 15 and 16 two
# more faces and 17 and 18 two more hair styles for the creation's choices,
# 19..34 the chest and legs armour of professions 3 to 10, 2801 the costume
# body itself. The previews' skeleton list (type 2) names the same
# skeleton. Format: tools/content/contentcomp.cpp.
races 3
list 0 1 1 1
list 0 1 2 1
list 0 1 11 2 15 16
list 0 1 10 2 15 16
list 0 1 13 3 17 18
list 0 1 12 3 17 18
list 0 1 3 4
list 0 1 5 5
list 0 1 6 6
list 0 1 4 7
list 0 1 9 8
list 0 2 1 1
list 0 2 2 1
list 0 2 11 2 15 16
list 0 2 10 2 15 16
list 0 2 13 3 17 18
list 0 2 12 3 17 18
list 0 2 3 4
list 0 2 5 5
list 0 2 6 6
list 0 2 4 7
list 0 2 9 8
list 0 3 1 1
list 0 3 2 1
list 0 3 11 2 15 16
list 0 3 10 2 15 16
list 0 3 13 3 17 18
list 0 3 12 3 17 18
list 0 3 3 4
list 0 3 5 5
list 0 3 6 6
list 0 3 4 7
list 0 3 9 8
list 0 4 1 1
list 0 4 2 1
list 0 4 11 2 15 16
list 0 4 10 2 15 16
list 0 4 13 3 17 18
list 0 4 12 3 17 18
list 0 4 3 4
list 0 4 5 5
list 0 4 6 6
list 0 4 4 7
list 0 4 9 8
list 0 5 1 1
list 0 5 2 1
list 0 5 11 2 15 16
list 0 5 10 2 15 16
list 0 5 13 3 17 18
list 0 5 12 3 17 18
list 0 5 3 4
list 0 5 5 5
list 0 5 6 6
list 0 5 4 7
list 0 5 9 8
list 0 6 1 1
list 0 6 2 1
list 0 6 11 2 15 16
list 0 6 10 2 15 16
list 0 6 13 3 17 18
list 0 6 12 3 17 18
list 0 6 3 4
list 0 6 5 5
list 0 6 6 6
list 0 6 4 7
list 0 6 9 8
list 1 7 1 1
list 1 7 2 1
list 1 7 11 2 15 16
list 1 7 10 2 15 16
list 1 7 13 3 17 18
list 1 7 12 3 17 18
list 1 7 3 4
list 1 7 5 5
list 1 7 6 6
list 1 7 4 7
list 1 7 9 8
list 1 8 1 1
list 1 8 2 1
list 1 8 11 2 15 16
list 1 8 10 2 15 16
list 1 8 13 3 17 18
list 1 8 12 3 17 18
list 1 8 3 4
list 1 8 5 5
list 1 8 6 6
list 1 8 4 7
list 1 8 9 8
list 2 9 1 1
list 2 9 2 1
list 2 9 11 2 15 16
list 2 9 10 2 15 16
list 2 9 13 3 17 18
list 2 9 12 3 17 18
list 2 9 3 4
list 2 9 5 5
list 2 9 6 6
list 2 9 4 7
list 2 9 9 8
list 2 10 1 1
list 2 10 2 1
list 2 10 11 2 15 16
list 2 10 10 2 15 16
list 2 10 13 3 17 18
list 2 10 12 3 17 18
list 2 10 3 4
list 2 10 5 5
list 2 10 6 6
list 2 10 4 7
list 2 10 9 8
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
record 15 0 1 0=20501 5=20501 1=12400 6=12400 3=12402 8=12402
record 16 0 1 0=20501 5=20501 1=12404 6=12404 3=12402 8=12402
record 17 0 2 0=20502 5=20502 1=12406 6=12406
record 18 0 2 0=20502 5=20502 1=12412 6=12412
record 19 3 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 20 3 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 21 4 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 22 4 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 23 5 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 24 5 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 25 6 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 26 6 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 27 7 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 28 7 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 29 8 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 30 8 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 31 9 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 32 9 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 33 10 14 0=20508 5=20508 1=12406 6=12406 2=12408 7=12408
record 34 10 15 0=20509 5=20509 1=12406 6=12406 2=12408 7=12408
record 2801 0 16 0=20510 5=20510 1=12412 6=12412
