; Horizontal blur taps: after a half-texel shift, u + d k for the four
; offsets k (bilinear taps that merge neighbouring weights), d = spread / w.
; BlurParams = (1/w, 1/h, 0, spread) of the quarter-size image.
vs_1_1
dcl_position v0
const BlurParams c8
def c0, 2, -2, -1, 1
def c1, 0, 1, 0.5, 0
def c2, -2.24766, -0.444672, 1.33924, 3
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mov r0, c8
mad r1.xy, r0.xy, c1.z, v0.xy      ; the texel centre
mul r2.x, r0.x, r0.w               ; d
mov oT0.y, r1.y
mov oT1.y, r1.y
mov oT2.y, r1.y
mov oT3.y, r1.y
mul r3, r2.x, c2
add oT0.x, r1.x, r3.x
add oT1.x, r1.x, r3.y
add oT2.x, r1.x, r3.z
add oT3.x, r1.x, r3.w
