; The inner sky dome (material data): the position as the outer dome's;
; both coordinates the vertex's scrolled by skyCloudScroll2; the colour the
; fog colour with alpha = the ring's grey (red) x skyHazeScale.x +
; skyHazeScale.y, the haze the pixel programs mix towards.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord v7
const grWorldViewProj c0 4
const skyHazeScale c5
const skyCloudScroll2 c6
const grHazeColor c7
dp4 r0.x, v0, c0
dp4 r0.y, v0, c1
dp4 r0.w, v0, c3
mov oPos.xyw, r0
mov oPos.z, r0.w
add oT0.xy, v7, c6
add oT1.xy, v7, c6
mov oD0.xyz, c7
mad oD0.w, v5.x, c5.x, c5.y
