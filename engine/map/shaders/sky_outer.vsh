; The outer sky dome (material data): the position through the
; world-view-projection with its depth at the far plane; coordinates 0 and
; 2 the vertex's, 1 and 3 the vertex's scrolled by skyCloudScroll1; the fog
; factor from the ring's grey (the vertex colour's red):
; red x skyHazeScale.x + skyHazeScale.y.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord v7
const grWorldViewProj c0 4
const skyCloudScroll1 c4
const skyHazeScale c5
dp4 r0.x, v0, c0
dp4 r0.y, v0, c1
dp4 r0.w, v0, c3
mov oPos.xyw, r0
mov oPos.z, r0.w
mov oT0.xy, v7
add oT1.xy, v7, c4
mov oT2.xy, v7
add oT3.xy, v7, c4
mad oFog, v5.x, c5.x, c5.y
