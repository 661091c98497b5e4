; Full-screen quad: position (x, y) in 0..1 to clip space (2x - 1, 1 - 2y).
; t0 is the position plus half a texel of ScreenDimsInv (the centre of the
; texel under the pixel); t1 the position plus an eighth of a texel (the
; quarter-size image, where a full-size pixel falls between texels).
vs_1_1
dcl_position v0
const ScreenDimsInv c8
def c0, 2, -2, -1, 1
def c1, 0, 1, 0.5, 0.125
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mov r0, c8
mad oT0.xy, r0.xy, c1.z, v0.xy
mad oT1.xy, r0.xy, c1.w, v0.xy
