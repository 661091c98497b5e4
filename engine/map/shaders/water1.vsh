; Vertex program of the programmable water's first pass (devices that take
; program materials): the coordinates water.psh reads. With p the
; camera-space position and the rows of the model's texture transforms:
;   oT0 = perturbation (pattern rows, scaled), oT1 = reflection projection
;   (x, y, -, w = p.z), oT2 = world position - camera, oT3 = pattern.
vs_1_1
dcl_position v0
const grWorldViewProjT0 c0
const grWorldViewProjT1 c1
const grWorldViewProjT2 c2
const grWorldViewProjT3 c3
const grWorldViewT0 c4
const grWorldViewT1 c5
const grWorldViewT2 c6
const grTexTrans0T0 c8
const grTexTrans0T1 c9
const grTexTrans1T0 c10
const grTexTrans1T1 c11
const grTexTrans1T2 c12
const grWorldT0 c15
const grWorldT1 c16
const grWorldT2 c17
const grCamera c18
def c20, 1, 2, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, c20.x
dp4 r1.x, r0, c8
dp4 r1.y, r0, c9
mov oT3.xy, r1
mul oT0.xy, r1, c20.y
dp4 oT1.x, r0, c10
dp4 oT1.y, r0, c11
dp4 oT1.w, r0, c12
mov oT1.z, c20.z
dp4 r2.x, v0, c15
dp4 r2.y, v0, c16
dp4 r2.z, v0, c17
add oT2.xyz, r2, -c18
