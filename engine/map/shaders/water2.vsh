; Vertex program of the programmable water's highlight pass: the sun's
; reflection through the highlight transform's rows from the camera-space
; position into oT1 (the specular texture's stage).
vs_1_1
dcl_position v0
const grWorldViewProjT0 c0
const grWorldViewProjT1 c1
const grWorldViewProjT2 c2
const grWorldViewProjT3 c3
const grWorldViewT0 c4
const grWorldViewT1 c5
const grWorldViewT2 c6
const grTexTrans3T0 c13
const grTexTrans3T1 c14
def c20, 1, 0, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, c20.x
dp4 oT1.x, r0, c13
dp4 oT1.y, r0, c14
