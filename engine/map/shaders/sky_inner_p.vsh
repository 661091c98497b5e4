; The inner sky dome as a program of a program material: sky_inner.vsh
; with the constants in the sky's registration order.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord v7
const grWorldViewProjT0 c0
const grWorldViewProjT1 c1
const grWorldViewProjT2 c2
const skyHazeScale c4
const skyCloudScroll2 c5
const grFogColor c6
dp4 r0.x, v0, c0
dp4 r0.y, v0, c1
dp4 r0.w, v0, c2
mov oPos.xyw, r0
mov oPos.z, r0.w
add oT0.xy, v7, c5
add oT1.xy, v7, c5
mov oD0.xyz, c6
mad oD0.w, v5.x, c4.x, c4.y
