; The outer sky dome as a program of a program material: sky_outer.vsh
; with the constants in the sky's registration order (rows 0, 1 and the w
; row of the world-view-projection, skyCloudScroll1, skyHazeScale).
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord v7
const grWorldViewProjT0 c0
const grWorldViewProjT1 c1
const grWorldViewProjT2 c2
const skyCloudScroll1 c3
const skyHazeScale c4
dp4 r0.x, v0, c0
dp4 r0.y, v0, c1
dp4 r0.w, v0, c2
mov oPos.xyw, r0
mov oPos.z, r0.w
mov oT0.xy, v7
add oT1.xy, v7, c3
mov oT2.xy, v7
add oT3.xy, v7, c3
mad oFog, v5.x, c4.x, c4.y
