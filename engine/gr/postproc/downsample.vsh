; Downsample: each quarter-size pixel covers a 4 x 4 block of the full-size
; image; four bilinear taps at +(1, 1), (3, 1), (1, 3) and (3, 3) full-size
; texels from the block's corner each average a 2 x 2 quarter of it.
vs_1_1
dcl_position v0
const ScreenDimsInv c8
def c0, 2, -2, -1, 1
def c1, 0, 1, 1, 3
def c2, 3, 1, 3, 3
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mov r0, c8
mad oT0.xy, r0.xy, c1.z, v0.xy
mad oT1.xy, r0.xy, c2.xy, v0.xy
mad oT2.xy, r0.xy, c1.zw, v0.xy
mad oT3.xy, r0.xy, c2.zw, v0.xy
