; Bump-mapped footprints (material data), vertices of format 309: position,
; ground normal N, tangent T, binormal B, texture coordinates.
; The light L (grLightDirDir0) is taken back through the world rows g0..g2
; (grWorld) as l = -(L.x g0 + L.y g1 + L.z g2) and expressed in the vertex
; frame (l.T, l.B, l.N): the first colour, as 0.5 l + 0.5. The normal
; dotted with g0..g2 the same way is the second colour. The fog is the
; scene's haze from the view depth e (grView) and the world height w:
;   fog = max(1 - e grHazeHeight.y,
;             min(grHazeHeight.w - w grHazeHeight.z, grHazeParams.w - e grHazeParams.z)).
vs_1_1
dcl_position v0
dcl_tangent v1
dcl_binormal v2
dcl_normal v3
dcl_texcoord v7
const grWorldViewProj c0 4
const grWorld c4 3
const grView c7 3
const grLightDirDir0 c10
const grHazeHeight c11
const grHazeParams c12
def c13, 0.5, 1, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov oT0.xy, v7
mov r7, c13
; l in the model's space
mov r6, c10
mul r1, c4, r6.x
mad r1, c5, r6.y, r1
mad r1, c6, r6.z, r1
dp3 r2.x, -r1, v1
dp3 r2.y, -r1, v2
dp3 r2.z, -r1, v3
mad oD0.xyz, r2, r7.x, r7.x
mov oD0.w, r7.y
; the normal in the world
dp3 r3.x, v3, c4
dp3 r3.y, v3, c5
dp3 r3.z, v3, c6
mad oD1.xyz, r3, r7.x, r7.x
mov oD1.w, r7.y
; the haze
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, r7.y
dp4 r4.x, r0, c9
mad r5.x, -r4.x, c11.y, r7.y
mad r5.y, -r0.z, c11.z, c11.w
mad r5.z, -r4.x, c12.z, c12.w
min r5.y, r5.y, r5.z
max oFog, r5.x, r5.y
