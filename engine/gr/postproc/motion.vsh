; Motion blur: the previous frame zoomed about the centre,
; (p + half a texel) (2 - zoom) + (zoom - 1) / 2, with
; MotionBlur = ((zoom - 1) / 2, 2 - zoom, 0, amount).
vs_1_1
dcl_position v0
const ScreenDimsInv c8
const MotionBlur c9
def c0, 2, -2, -1, 1
def c1, 0, 1, 0.5, 0
mad oPos.xy, v0.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mov r0, c8
mad r1.xy, r0.xy, c1.z, v0.xy
mov r2, c9
mad oT0.xy, r1.xy, r2.y, r2.x
