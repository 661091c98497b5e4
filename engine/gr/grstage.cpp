#include "engine/gr/grstage.h"

#include <bit>

#include "base/os/errdump/ederror.h"

namespace {

constexpr u32 kReverseOp[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, 24};
constexpr bool kMerge[16] = {false, false, false, true,  true,  false, true,  false,
                             false, false, false, false, false, true,  false, false};
constexpr bool kMergeFirst[16] = {false, false, false, true,  false, false, false, false,
                                  false, false, false, false, false, true,  false, false};

u32 Reverse(u32 op) {
  return op < 16 ? kReverseOp[op] : GR_TEXOPS;
}
bool Merges(u32 op) {
  return op < 16 && kMerge[op];
}
bool MergesFirst(u32 op) {
  return op < 16 && kMergeFirst[op];
}

u32 Lowest(u32 mask) {
  return u32(std::countr_zero(mask));
}

struct Combiner {
  u32 n;
  const u32* ops;
  const u32* flags;
  u32 pass;
  u32* budget;
  GrStageDef* records;

  u32 currentPass = 0;
  u32 currentStage = 0;
  u32 passOp = 0;
  u32 base = 0;
  u32 runEnd = 0;
  u32 loadReversedOp = GR_TEXOP_LOAD;  // 0: none
  bool stickyBreak = false;
  bool stickyCarry = false;
  bool passBreak = false;
  // Layer masks of the run (bit j: layer base + j).
  u32 texture = 0;
  u32 untextured = 0;
  u32 argument = 0;
  u32 nonCommutative = 0;
  // A check of layers from outside (GrStageCheckLayers): a condition the
  // builder asserts on marks the layers broken instead, and the run stops.
  bool checking = false;
  bool broken = false;

  // False (the layers marked broken) where a check finds the condition
  // failing; otherwise the assertion holds it.
  bool Holds(bool condition) {
    if (checking && !condition) broken = true;
    return condition || !checking;
  }

  void GroupLayers() {
    texture = untextured = argument = nonCommutative = 0;
    passBreak = false;
    const u32 k = CheckLoadOp(ops[base]) ? 1 : 0;
    const u32 referenceOp = base + k < n ? ops[base + k] : GR_TEXOPS;
    u32 i = base;
    for (; i < n && i - base < 32; ++i) {
      const u32 j = i - base;
      if (j && (flags[i] & GR_TEXFLAG_PASS_BREAK)) {
        passBreak = true;
        break;
      }
      const u32 argOp = GrStageArgumentOp(flags[i]);
      bool nonComm = false;
      if (argOp != GR_TEXOPS) {
        nonComm = !(j >= k && argOp == referenceOp && Merges(argOp));
        if (nonComm && (nonCommutative || (j && Reverse(ops[i]) == GR_TEXOPS))) break;
      }
      if (j > k && !(ops[i] == referenceOp && Merges(ops[i]) && (k || MergesFirst(ops[i]))))
        break;
      const u32 bit = 1u << j;
      // An untextured layer stands for its argument; layer flags come from
      // material files, and one naming no argument is drawn textured.
      if ((flags[i] & GR_TEXFLAG_TEXTURE_IDENTITY) && argOp != GR_TEXOPS) {
        untextured |= bit;
      } else {
        texture |= bit;
        if (argOp != GR_TEXOPS) argument |= bit;
        if (nonComm) nonCommutative |= bit;
      }
    }
    runEnd = i > base ? i : base + 1;
  }

  void ClearLayer(u32 bit) {
    texture &= ~bit;
    untextured &= ~bit;
    argument &= ~bit;
    nonCommutative &= ~bit;
  }

  void Emit(u32 layer, u32 colorOp, u32 alphaOp, s32 texLayer) {
    const u32 layerFlags = flags[layer];
    if (layerFlags & GR_TEXFLAG_PASS_BREAK) stickyBreak = true;
    if (layerFlags & GR_TEXFLAG_CARRY) stickyCarry = true;
    if (currentPass == pass && currentStage < GR_STAGES_MAX) {
      records[currentStage] = {0,
                               colorOp,
                               alphaOp,
                               layerFlags | (stickyBreak ? GR_TEXFLAG_PASS_BREAK : 0) |
                                   (stickyCarry ? GR_TEXFLAG_CARRY : 0),
                               texLayer,
                               GR_STAGE_NO_ARRAY,
                               GR_STAGE_NONE,
                               GR_STAGE_NONE,
                               GR_STAGE_NONE};
    }
    ++currentStage;
  }

  bool EmitFirst() {
    if (currentStage || !(texture & argument)) return false;
    const u32 commutative = texture & argument & ~nonCommutative;
    const u32 bit = nonCommutative ? nonCommutative & -nonCommutative : commutative & -commutative;
    const u32 layer = base + Lowest(bit);
    const u32 argOp = GrStageArgumentOp(flags[layer]);
    if (layer != base && CheckLoadOp(ops[base])) {
      const u32 reversed = Reverse(ops[layer]);
      if (!Holds(reversed != GR_TEXOPS)) return false;
      ASSERTMSG(reversed != GR_TEXOPS, "loadReversedOp != GR_TEXOPS");
      if (reversed >= GR_TEXOP_FIRST_EFFECT && budget[currentPass] < 2) return false;
      loadReversedOp = reversed;
    }
    const bool alpha = (loadReversedOp && CheckAlphaOp(loadReversedOp)) || CheckAlphaOp(passOp);
    Emit(layer, argOp, alpha ? argOp : GR_TEXOP_KEEP_ALPHA, s32(layer));
    ClearLayer(bit);
    return true;
  }

  bool EmitTextured() {
    const u32 candidates = (texture | untextured) & ~nonCommutative;
    if (currentStage + 1 == budget[currentPass] || !candidates) return false;
    const u32 bit = candidates & -candidates;
    const u32 layer = base + Lowest(bit);
    u32 colorOp;
    u32 alphaOp;
    if (!currentStage) {
      colorOp = GR_TEXOP_LOAD;
      alphaOp = CheckAlphaOp(passOp) ? GR_TEXOP_LOAD : GR_TEXOP_KEEP_ALPHA;
    } else {
      // Right after a reversed first stage the layer's own op must be a
      // load op; op 0 stands for the reversed op.
      colorOp = ops[layer];
      if (!Holds(CheckLoadOp(colorOp) || currentStage != 1 || loadReversedOp == GR_TEXOP_LOAD))
        return false;
      ASSERTMSG(CheckLoadOp(colorOp) || currentStage != 1 || loadReversedOp == GR_TEXOP_LOAD,
                "CheckLoadOp(colorOp) || state->currentStage != 1 || "
                "state->loadReversedOp == GR_TEXOP_LOAD");
      if (!colorOp) colorOp = loadReversedOp;
      alphaOp = GR_TEXOP_KEEP_ALPHA;
    }
    const bool textured = texture & bit;
    Emit(layer, colorOp, alphaOp, textured ? s32(layer) : GR_STAGE_NONE);
    texture &= ~bit;
    untextured &= ~bit;
    return true;
  }

  bool EmitArgument() {
    const u32 candidates = argument & ~nonCommutative;
    if (currentStage + 1 == budget[currentPass] || (texture & ~nonCommutative) || !candidates ||
        (loadReversedOp && currentStage == 1))
      return false;
    const u32 bit = candidates & -candidates;
    const u32 layer = base + Lowest(bit);
    u32 argOp = GrStageArgumentOp(flags[layer]);
    u32 colorOp;
    if (!currentStage) {
      if (argOp == GR_TEXOPS) {
        if (!Holds(flags[layer] & GR_TEXFLAG_MODULATE_2X_ARG)) return false;
        ASSERTMSG(flags[layer] & GR_TEXFLAG_MODULATE_2X_ARG,
                  "layerFlags & GR_TEXFLAG_MODULATE_2X_ARG");
        argOp = 14;
      }
      passOp = argOp;
      colorOp = GR_TEXOP_LOAD;
    } else {
      colorOp = argOp;
    }
    const u32 alphaOp = (!currentStage && CheckAlphaOp(passOp)) ? colorOp : GR_TEXOP_KEEP_ALPHA;
    Emit(layer, colorOp, alphaOp, GR_STAGE_NONE);
    argument &= ~bit;
    return true;
  }

  // Returns true when the combiner is done.
  bool Close(bool* isLast) {
    const u32 remaining = argument | texture;
    if (currentPass == pass && currentStage < GR_STAGES_MAX) {
      records[currentStage] = {0,
                               passOp,
                               GR_TEXOPS,
                               (stickyBreak ? GR_TEXFLAG_PASS_BREAK : 0u) |
                                   (stickyCarry ? GR_TEXFLAG_CARRY : 0u),
                               GR_STAGE_NONE,
                               GR_STAGE_NONE,
                               GR_STAGE_NONE,
                               GR_STAGE_NONE,
                               GR_STAGE_NONE};
    }
    untextured &= ~1u;
    if (currentPass == pass) {
      budget[pass] = currentStage + 1;
    } else {
      if (!Holds(currentStage + 1 <= budget[currentPass])) return true;
      ASSERTMSG(currentStage + 1 <= budget[currentPass],
                "state.currentStage <= stageCount[state.currentPass]");
    }
    currentStage = 0;
    loadReversedOp = GR_TEXOP_LOAD;
    stickyBreak = false;
    passBreak = false;
    passOp = ops[runEnd - 1];
    *isLast = !remaining && runEnd == n;
    if (currentPass == pass || *isLast) return true;
    ++currentPass;
    return false;
  }

  bool ShouldClose() const {
    const u32 remaining = argument | texture;
    return currentStage + 1 >= budget[currentPass] ||
           (nonCommutative && remaining == nonCommutative) ||
           (!CheckLoadOp(passOp) && (!MergesFirst(passOp) || !remaining)) ||
           (runEnd == n && !remaining) || (passBreak && !remaining) || stickyBreak;
  }

  void Run(bool* isLast) {
    *isLast = false;
    while (base < n) {
      GroupLayers();
      if (!currentStage) passOp = ops[base];
      loadReversedOp = GR_TEXOP_LOAD;
      while (texture | untextured | argument | nonCommutative) {
        bool emitted = EmitFirst();
        emitted |= !broken && EmitTextured();
        emitted |= !broken && EmitArgument();
        if (broken) return;
        if (!emitted && !currentStage) {
          // Layers no stage can take (a budget below two records): skipped,
          // so the walk always moves on.
          texture = untextured = argument = nonCommutative = 0;
          break;
        }
        // A pass that can take nothing more closes, so the walk always moves.
        if (ShouldClose() || !emitted) {
          if (Close(isLast)) return;
        }
      }
      base = runEnd;
    }
    *isLast = true;
  }
};

}  // namespace

bool CheckLoadOp(u32 op) {
  return op <= 2;
}

bool CheckAlphaOp(u32 op) {
  return op >= 16 || Reverse(op) >= 16 || op == 11 || op == 12;
}

u32 GrStageArgumentOp(u32 layerFlags) {
  if (layerFlags & GR_TEXFLAG_ADD_ARG) return 3;
  if (layerFlags & GR_TEXFLAG_DXTL) return 7;
  if (layerFlags & GR_TEXFLAG_MODULATE_ARG) return 13;
  if (layerFlags & GR_TEXFLAG_MODULATE_2X_ARG) return 14;
  return GR_TEXOPS;
}

void GrStageBuildPass(u32 layerCount, const u32* ops, const u32* flags, u32 pass,
                      u32* stageCounts, GrStageDef* records, bool* isLast) {
  ASSERTMSG(layerCount, "layerCount");
  Combiner combiner{layerCount, ops, flags, pass, stageCounts, records};
  combiner.Run(isLast);
}

bool GrStageCheckLayers(u32 layerCount, const u32* ops, const u32* flags) {
  if (!layerCount || layerCount > GR_STAGE_MAX_LAYERS) return false;
  for (u32 i = 0; i < layerCount; ++i)
    if (ops[i] >= GR_TEXOPS) return false;
  // Every budget a back end may offer, every pass in turn; each pass takes
  // at least one layer, so a walk that outlasts them is broken too.
  for (u32 budget = 1; budget <= GR_STAGES_MAX + 1; ++budget) {
    u32 counts[GR_STAGE_MAX_LAYERS + 2] = {};
    bool last = false;
    for (u32 pass = 0; !last; ++pass) {
      if (pass == GR_STAGE_MAX_LAYERS + 2) return false;
      counts[pass] = budget;
      GrStageDef records[GR_STAGES_MAX];
      Combiner combiner{layerCount, ops, flags, pass, counts, records};
      combiner.checking = true;
      combiner.Run(&last);
      if (combiner.broken) return false;
    }
  }
  return true;
}
