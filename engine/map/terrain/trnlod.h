// Level of detail of the terrain chunks: which boxes of a chunk are split
// for the camera's distance (predecimation), which triangles of the leaf
// boxes' trees must be split so that no vertex of a finer neighbour leaves a
// crack (triangulation), and the index list read off the trees (modeling).
//
// Splits along chunk edges are exchanged through per-side split lists: a
// chunk that splits a triangle on its edge pushes the box across the edge
// (in the neighbour's numbering) on its list for that side and queues an
// edge-sync record; applying the records forces the matching splits in the
// neighbour. The update manager drives the steps (predecimate, then the
// decimate phases: triangulate and publish, apply edge splits, build index
// lists); TrnLodDecimate runs the three phases to the end for callers that
// work without a budget. Module scratch is shared by all terrains, so only
// one terrain's chunks are processed at a time, on the map's thread.
#pragma once

#include <vector>

#include "engine/map/terrain/terrain.h"

namespace ITerrain {

struct TrnEdgeSync {
  u32 x, y, direction;
};

struct TrnLodLists {
  std::vector<TrnChunkCoord> triangulate;
  std::vector<TrnChunkCoord> modeling;
  std::vector<TrnChunkCoord> install;
  std::vector<TrnEdgeSync> edgeSync;
};

// Tolerance of a chunk corner at distance d: (d + 1e-13 d^4) / (5000 * LOD factor).
float TrnLodTolerance(const float camera[3], const float point[3]);

// Links the chunk with its built neighbours (both ways), exchanging the
// edge-change bits where one side already holds splits for the other.
void LinkNeighbours(CTerrain* terrain, CChunk* chunk);
// Removes the chunk from its neighbours before it is released.
void UnlinkNeighbours(CChunk* chunk);

void Predecimate(CChunk* chunk, const float camera[3], std::vector<TrnChunkCoord>* triangulateList);
void Triangulate(CTerrain* terrain, CChunk* chunk, std::vector<TrnChunkCoord>* triangulateList,
                 std::vector<TrnEdgeSync>* edgeSyncList);
void PublishEdges(CChunk* chunk, std::vector<TrnEdgeSync>* edgeSyncList);
void ApplyEdgeSplits(CTerrain* terrain, CChunk* chunk, CChunk* neighbour, u32 direction,
                     std::vector<TrnEdgeSync>* edgeSyncList);
void BuildIndexList(CChunk* chunk);
// Switches a chunk's waiting index list in (the geometry side of installing).
void InstallChunkIndices(CChunk* chunk);

// Runs the decimate phases over the lists to the end: triangulates and
// publishes every chunk of the triangulate list (including chunks added
// meanwhile), applies every edge-sync record and rebuilds the index lists of
// the modeling list. The lists are emptied.
void TrnLodDecimate(CTerrain* terrain, TrnLodLists* lists);

// Frees the module's scratch (split records and the forced-split list).
void TrnLodReleaseScratch();

}  // namespace ITerrain
