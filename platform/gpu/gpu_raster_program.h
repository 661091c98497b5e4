// Wide pixel programs: the interpreter of gpu_psinterp.cpp run on the lanes
// of a span, one fragment per lane. Every lane does the interpreter's
// operations in its order, with the same single-precision roundings
// (multiplies and adds never fused; exp2, log2, pow, floor, sin and cos
// called lane by lane through the same library functions, named directly so
// that no inline copy compiled for AVX2 is shared), so a picture does not
// depend on the pixel width. Instructions are decoded once for all
// lanes; a killed lane runs on but is never written.
//
// Texture reads of 2-D textures go through IWide::Sample (ISampler::Sample2D
// in each lane); cube textures are sampled lane by lane.
#pragma once

#include <math.h>
#include <cstring>
#include <limits>

#include "platform/gpu/gpu_raster_wide.h"

namespace {

template <class P>
struct IWideProgram {
  using W = IWide<P>;
  using F = typename P::F;
  using Quad = typename W::Quad;
  static constexpr int N = P::N;

  // A fragment's values in every lane, as GpuPsFragment holds them for one.
  struct Input {
    Quad color[2];  // diffuse, specular
    Quad texcoord[GPU_PS_TEXCOORDS];
    Quad ddx[GPU_PS_TEXCOORDS];
    Quad ddy[GPU_PS_TEXCOORDS];
    F depth;
  };

  // Runs the draw's program on the lanes of `alive`. Returns the lanes the
  // program did not kill; `colour` holds their output colour (unclamped) and
  // `depth` their depth.
  static unsigned Run(const IState& st, const Input& in, unsigned alive, F colour[4], F* depth) {
    CRun run(st, in, alive);
    return run.Execute(colour, depth);
  }

 private:
  static F Neg(F x) { return P::Xor(x, P::Set(-0.0f)); }

  // ISat: max then min, NaN gives 0.
  static F Sat(F x) { return W::Clamp01(x); }

  // x > 8 ? 8 : (x < -8 ? -8 : x), NaN kept: min(8, x) is (8 < x ? 8 : x).
  static F Clamp8(F x) {
    return P::Max(P::Set(-GPU_PS1_MAX_VALUE), P::Min(P::Set(GPU_PS1_MAX_VALUE), x));
  }

  static F Dot3(const Quad& a, const Quad& b) {
    return P::Add(P::Add(P::Mul(a.v[0], b.v[0]), P::Mul(a.v[1], b.v[1])), P::Mul(a.v[2], b.v[2]));
  }
  static F Dot4(const Quad& a, const Quad& b) { return P::Add(Dot3(a, b), P::Mul(a.v[3], b.v[3])); }

  // IRcp: 1 / x with rcp(±0) = +inf (1 / 1 is 1 already).
  static F Rcp(F x) {
    const F inf = P::Set(std::numeric_limits<float>::infinity());
    return P::Select(P::Eq(x, P::Zero()), inf, P::Div(P::Set(1.0f), x));
  }
  // IRsq: 1 / sqrt(|x|), +inf at 0.
  static F Rsq(F x) {
    x = P::AndNot(P::Set(-0.0f), x);
    const F inf = P::Set(std::numeric_limits<float>::infinity());
    return P::Select(P::Eq(x, P::Zero()), inf, P::Div(P::Set(1.0f), P::Sqrt(x)));
  }

  // fn(a) in each lane.
  template <class Fn>
  static F PerLane(F a, Fn fn) {
    alignas(32) float v[N];
    P::Store(v, a);
    for (int k = 0; k < N; ++k)
      v[k] = fn(v[k]);
    return P::Load(v);
  }

  static Quad Splat(F x) { return {{x, x, x, x}}; }

  // Zero in every component, stored one vector at a time: a whole Quad
  // assigned from a copy went through the stack in halves.
  [[gnu::always_inline]] static void Clear(Quad* q) {
    for (int c = 0; c < 4; ++c)
      q->v[c] = P::Zero();
  }

  class CRun {
   public:
    CRun(const IState& st, const Input& in, unsigned alive)
        : m_st(st), m_p(*st.ps), m_in(in), m_alive(alive) {
      // Registers start at zero; the others are written in full before
      // anything reads them, or never named.
      const IPsPlan& plan = st.psPlan;
      for (std::uint32_t m = plan.zeroTemps; m; m &= m - 1)
        Clear(&m_r[__builtin_ctz(m)]);
      for (std::uint32_t m = plan.zeroTextures; m; m &= m - 1)
        Clear(&m_t[__builtin_ctz(m)]);
      Clear(&m_oC);
      Clear(&m_file[IPS_SLOT_ZERO]);
      for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4 && ((plan.colors >> i) & 1); ++c)
          m_v[i].v[c] = Sat(in.color[i].v[c]);
      }
      m_depth = in.depth;
      m_pad[0] = m_pad[1] = P::Zero();
      m_v1 = m_p.version < GPU_PS_VERSION_2_0;
      // The planned steps read constants from their slots.
      for (std::uint64_t m = plan.count ? plan.constants : 0; m; m &= m - 1) {
        const float* c = st.psConst[__builtin_ctzll(m)];
        Quad& slot = m_file[IPS_SLOT_CONST + __builtin_ctzll(m)];
        for (int i = 0; i < 4; ++i)
          slot.v[i] = P::Set(c[i]);
      }
    }

    unsigned Execute(F colour[4], F* depth) {
      const IPsPlan& plan = m_st.psPlan;
      if (plan.count) {
        for (int i = 0; i < plan.count && m_alive; ++i) {
          const IPsStep& step = plan.steps[i];
          if (step.kind == IPS_STEP_ARITH) {
            Arith(step);
          } else if (step.kind == IPS_STEP_TEX) {
            // As Texture1x's tex or Texture20's texld, without a projection.
            const std::uint32_t n = step.set;
            if (step.derivatives)
              Sample(step.sampler, m_in.texcoord[n], &m_in.ddx[n], &m_in.ddy[n], &m_file[step.dst]);
            else
              Sample(step.sampler, m_in.texcoord[n], nullptr, nullptr, &m_file[step.dst]);
          } else {
            Interpret(step.first, step.count);
          }
        }
      } else {
        const std::size_t count = m_p.code.size();
        for (std::size_t i = 0; i < count && m_alive; ++i) {
          const bool pair = i + 1 < count && m_p.code[i + 1].coissue;
          Interpret(i, pair ? 2 : 1);
          i += pair;
        }
      }
      const Quad& out = m_v1 ? m_r[0] : m_oC;
      for (int c = 0; c < 4; ++c)
        colour[c] = out.v[c];
      *depth = m_depth;
      return m_alive;
    }

   private:
    // Instruction `first` of the program, or with `count` 2 the co-issued
    // pair from there.
    void Interpret(std::size_t first, int count) {
      const GpuPsInstruction& ins = m_p.code[first];
      Quad result;
      Compute(ins, &result);
      if (count == 2) {
        // A co-issued pair reads its sources before either writes.
        const GpuPsInstruction& next = m_p.code[first + 1];
        Quad second;
        Compute(next, &second);
        Store(ins, result);
        Store(next, second);
        return;
      }
      if (ins.opcode != GPU_PSOP_NOP && ins.opcode != GPU_PSOP_TEXKILL)
        Store(ins, result);
    }

    // A planned arithmetic step: the operations and roundings of Compute,
    // Fetch and Store, on the components the step writes.
    void Arith(const IPsStep& step) {
      switch (step.opcode) {
        case GPU_PSOP_MOV:
          return Arith<GPU_PSOP_MOV>(step);
        case GPU_PSOP_ADD:
          return Arith<GPU_PSOP_ADD>(step);
        case GPU_PSOP_SUB:
          return Arith<GPU_PSOP_SUB>(step);
        case GPU_PSOP_MUL:
          return Arith<GPU_PSOP_MUL>(step);
        case GPU_PSOP_MAD:
          return Arith<GPU_PSOP_MAD>(step);
        case GPU_PSOP_LRP:
          return Arith<GPU_PSOP_LRP>(step);
        case GPU_PSOP_DP3:
          return Arith<GPU_PSOP_DP3>(step);
        case GPU_PSOP_DP4:
          return Arith<GPU_PSOP_DP4>(step);
        case GPU_PSOP_CND:
          return Arith<GPU_PSOP_CND>(step);
        case GPU_PSOP_CMP:
          return Arith<GPU_PSOP_CMP>(step);
        case GPU_PSOP_MIN:
          return Arith<GPU_PSOP_MIN>(step);
        default:
          return Arith<GPU_PSOP_MAX>(step);
      }
    }

    // The step's sources read as they are (kPlain: no modifier) or through
    // their modifiers, into all four components (kFull) or those of its mask.
    template <int kOp>
    void Arith(const IPsStep& step) {
      const bool full = step.mask == 0xF;
      if (step.plain)
        full ? Arith<kOp, true, true>(step) : Arith<kOp, true, false>(step);
      else
        full ? Arith<kOp, false, true>(step) : Arith<kOp, false, false>(step);
    }

    template <int kOp, bool kPlain, bool kFull>
    [[gnu::always_inline]] void Arith(const IPsStep& step) {
      const F* file = &m_file[0].v[0];
      auto src = [&](int k, int c) __attribute__((always_inline)) {
        const F x = file[step.src[k][c]];
        return kPlain ? x : Modify(x, step.modifier[k]);
      };
      auto written = [&](int c) { return kFull || (step.mask & (1u << c)); };
      // Every component is computed before any is stored: the destination
      // may be a source. Those not written are zero and never read (a
      // zero-initialised array was cleared with a string store, a third of
      // the step's time).
      F out[4];
      if constexpr (kOp == GPU_PSOP_DP3 || kOp == GPU_PSOP_DP4) {
        F d = P::Add(P::Add(P::Mul(src(0, 0), src(1, 0)), P::Mul(src(0, 1), src(1, 1))),
                     P::Mul(src(0, 2), src(1, 2)));
        if constexpr (kOp == GPU_PSOP_DP4)
          d = P::Add(d, P::Mul(src(0, 3), src(1, 3)));
        out[0] = out[1] = out[2] = out[3] = d;
      } else {
        for (int c = 0; c < 4; ++c)
          out[c] = written(c) ? Componentwise<kOp>(src, c) : P::Zero();
      }
      const F scale = P::Set(step.scale);
      Quad& d = m_file[step.dst];
      for (int c = 0; c < 4; ++c) {
        if (!written(c))
          continue;
        F x = step.scaled ? P::Mul(out[c], scale) : out[c];
        if (step.store == IPS_STORE_SATURATE)
          x = Sat(x);
        else if (step.store == IPS_STORE_CLAMP8)
          x = Clamp8(x);
        d.v[c] = x;
      }
    }

    // A source component after its modifier (none for texld's projection
    // modifiers, which it handles itself).
    [[gnu::always_inline]] static F Modify(F x, std::uint8_t modifier) {
      const F half = P::Set(0.5f), two = P::Set(2.0f);
      switch (modifier) {
        case GPU_PSMOD_NEG:
          return Neg(x);
        case GPU_PSMOD_BIAS:
          return P::Sub(x, half);
        case GPU_PSMOD_BIASNEG:
          return Neg(P::Sub(x, half));
        case GPU_PSMOD_BX2:
          return P::Mul(two, P::Sub(x, half));
        case GPU_PSMOD_BX2NEG:
          return Neg(P::Mul(two, P::Sub(x, half)));
        case GPU_PSMOD_COMP:
          return P::Sub(P::Set(1.0f), x);
        case GPU_PSMOD_X2:
          return P::Mul(two, x);
        case GPU_PSMOD_X2NEG:
          return Neg(P::Mul(two, x));
        default:
          return x;
      }
    }

    // Component c of a component-wise instruction, as Compute: src(k, c) is
    // source k's.
    template <int kOp, class Src>
    [[gnu::always_inline]] static F Componentwise(const Src& src, int c) {
      if constexpr (kOp == GPU_PSOP_ADD)
        return P::Add(src(0, c), src(1, c));
      else if constexpr (kOp == GPU_PSOP_SUB)
        return P::Sub(src(0, c), src(1, c));
      else if constexpr (kOp == GPU_PSOP_MUL)
        return P::Mul(src(0, c), src(1, c));
      else if constexpr (kOp == GPU_PSOP_MAD)
        return P::Add(P::Mul(src(0, c), src(1, c)), src(2, c));
      else if constexpr (kOp == GPU_PSOP_LRP) {
        const F b = src(2, c);
        return P::Add(b, P::Mul(src(0, c), P::Sub(src(1, c), b)));
      } else if constexpr (kOp == GPU_PSOP_CND)
        return P::Select(P::Gt(src(0, c), P::Set(0.5f)), src(1, c), src(2, c));
      else if constexpr (kOp == GPU_PSOP_CMP)
        return P::Select(P::Ge(src(0, c), P::Zero()), src(1, c), src(2, c));
      else if constexpr (kOp == GPU_PSOP_MIN)
        return P::Min(src(0, c), src(1, c));  // a < b ? a : b
      else if constexpr (kOp == GPU_PSOP_MAX) {
        const F a = src(0, c), b = src(1, c);
        return P::Select(P::Ge(a, b), a, b);
      } else  // mov
        return src(0, c);
    }

    // A component-wise instruction on whole sources.
    template <int kOp>
    static void Each(const Quad& a, const Quad& b, const Quad& c, Quad* o) {
      const Quad* q[3] = {&a, &b, &c};
      auto src = [&](int k, int i) { return q[k]->v[i]; };
      for (int i = 0; i < 4; ++i)
        o->v[i] = Componentwise<kOp>(src, i);
    }

    // The register an operand names, `row` registers further on; constants
    // are the same in every lane.
    Quad Register(const GpuPsOperand& o, std::uint32_t row = 0) const {
      switch (o.file) {
        case GPU_PSF_TEMP:
          return m_r[o.index + row];
        case GPU_PSF_TEXTURE:
          // ps_1_1..1_3 read their t registers; later versions the coordinates.
          return m_p.version < GPU_PS_VERSION_1_4 ? m_t[o.index + row]
                                                  : m_in.texcoord[o.index + row];
        case GPU_PSF_COLOR:
          return m_v[o.index + row];
        case GPU_PSF_CONST: {
          const float* c = m_st.psConst[o.index + row];
          return {{P::Set(c[0]), P::Set(c[1]), P::Set(c[2]), P::Set(c[3])}};
        }
        default:
          return Splat(P::Zero());
      }
    }

    // A source after its swizzle and modifier: the register itself when it
    // is read as it is (no swizzle, no modifier; texld's projection
    // modifiers are its own), else its copy in `scratch`.
    const Quad& Source(const GpuPsOperand& o, Quad* scratch) const {
      if (o.swizzle == 0xE4 && (o.modifier == GPU_PSMOD_NONE || o.modifier >= GPU_PSMOD_DZ)) {
        switch (o.file) {
          case GPU_PSF_TEMP:
            return m_r[o.index];
          case GPU_PSF_TEXTURE:
            return m_p.version < GPU_PS_VERSION_1_4 ? m_t[o.index] : m_in.texcoord[o.index];
          case GPU_PSF_COLOR:
            return m_v[o.index];
          default:
            break;
        }
      }
      *scratch = Fetch(o);
      return *scratch;
    }

    // A source after its swizzle and modifier.
    Quad Fetch(const GpuPsOperand& o, std::uint32_t row = 0) const {
      const Quad r = Register(o, row);
      Quad out;
      for (int c = 0; c < 4; ++c)
        out.v[c] = Modify(r.v[(o.swizzle >> (2 * c)) & 3], o.modifier);
      return out;
    }

    // Writes a result through the destination's shift, saturation, range
    // and write mask, as the interpreter's Store.
    void Store(const GpuPsInstruction& ins, const Quad& value) {
      const bool clamp = m_v1 && !GpuPsIsTextureOp(ins.opcode);
      const GpuPsOperand& d = ins.dst;
      static const float kShift[7] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
      const F scale = P::Set(kShift[d.shift + 3]);
      const bool saturate = (d.modifier & GPU_PSDST_SATURATE) != 0;
      if (d.file == GPU_PSF_OUTDEPTH) {
        const F x = P::Mul(value.v[0], scale);
        m_depth = saturate ? Sat(x) : x;
        return;
      }
      Quad* t = d.file == GPU_PSF_TEMP      ? &m_r[d.index]
                : d.file == GPU_PSF_TEXTURE ? &m_t[d.index]
                                            : &m_oC;
      for (int c = 0; c < 4; ++c) {
        if (!(d.swizzle & (1 << c)))
          continue;
        // A shift of 0 scales by 1, which changes no value.
        F x = d.shift ? P::Mul(value.v[c], scale) : value.v[c];
        if (saturate)
          x = Sat(x);
        else if (clamp)
          x = Clamp8(x);
        t->v[c] = x;
      }
    }

    // The sampler's texel at `coord` in every live lane, into *out (which may
    // be `coord`, `dx` or `dy`); `dx` and `dy` the coordinates' derivatives,
    // or null for coordinates the program computed.
    void Sample(std::uint32_t sampler, const Quad& coord, const Quad* dx, const Quad* dy,
                Quad* out) const {
      if (!m_st.psHasTexture[sampler]) {
        *out = Splat(P::Set(1.0f));  // opaque white, as a stage without a texture reads
        return;
      }
      const GpuSamplerView& view = m_st.psViews[sampler];
      if (view.faces != 6) {
        const F zero = P::Zero();
        W::Sample(view, m_st.psWideTexels[sampler], coord.v[0], coord.v[1], dx ? dx->v[0] : zero,
                  dx ? dx->v[1] : zero, dy ? dy->v[0] : zero, dy ? dy->v[1] : zero, m_alive, out);
        return;
      }
      const Quad none = Splat(P::Zero());
      *out = W::SampleCube(view, coord, dx ? *dx : none, dy ? *dy : none, m_alive);
    }

    // Divides coordinates by their component `by` (none when negative) in
    // the lanes where that is not 0, and their derivatives with them when
    // given; component `by` becomes 1.
    static void Project(int by, Quad* c, Quad* dx, Quad* dy) {
      if (by < 0)
        return;
      const F q = c->v[by];
      const F ok = P::Neq(q, P::Zero());
      const F iq = P::Div(P::Set(1.0f), q);
      for (int i = 0; i < 3; ++i) {
        if (i == by)
          continue;
        const F p = P::Mul(c->v[i], iq);
        if (dx) {
          dx->v[i] = P::Select(ok, P::Mul(P::Sub(dx->v[i], P::Mul(p, dx->v[by])), iq), dx->v[i]);
          dy->v[i] = P::Select(ok, P::Mul(P::Sub(dy->v[i], P::Mul(p, dy->v[by])), iq), dy->v[i]);
        }
        c->v[i] = P::Select(ok, p, c->v[i]);
      }
      c->v[by] = P::Select(ok, P::Set(1.0f), q);
    }

    // Whether the reads of `sampler` need their coordinates' derivatives;
    // the lanes hold derivatives only for the sets such reads name.
    bool Derivatives(std::uint32_t sampler) const {
      return IPsSamplerUsesDerivatives(m_st, sampler);
    }

    // The coordinates of texld / texcrd: a coordinate set with its
    // derivatives where `derivatives` asks for them (true) or a temporary
    // or a set without (false), projected by `by`.
    bool Coordinates(const GpuPsOperand& src, int by, bool derivatives, Quad* c, Quad* dx,
                     Quad* dy) const {
      if (src.file == GPU_PSF_TEXTURE && derivatives) {
        *c = m_in.texcoord[src.index];
        *dx = m_in.ddx[src.index];
        *dy = m_in.ddy[src.index];
        Project(by, c, dx, dy);
        return true;
      }
      *c = src.file == GPU_PSF_TEXTURE ? m_in.texcoord[src.index] : m_r[src.index];
      Project(by, c, nullptr, nullptr);
      return false;
    }

    // Lanes where any of the first `count` components is below 0 die.
    void Kill(const Quad& v, int count) {
      F below = P::Lt(v.v[0], P::Zero());
      for (int i = 1; i < count; ++i)
        below = P::Or(below, P::Lt(v.v[i], P::Zero()));
      m_alive &= ~P::Mask(below);
    }

    void Texture1x(const GpuPsInstruction& ins, Quad* out);
    void Texture14(const GpuPsInstruction& ins, Quad* out);
    void Texture20(const GpuPsInstruction& ins, Quad* out);
    void Compute(const GpuPsInstruction& ins, Quad* out);

    const IState& m_st;
    const GpuPsProgram& m_p;
    const Input& m_in;
    unsigned m_alive;
    Quad m_file[IPS_SLOTS];  // the registers by slot (IPS_SLOT_*)
    Quad* const m_r = m_file + IPS_SLOT_TEMP;
    Quad* const m_t = m_file + IPS_SLOT_TEXTURE;  // t registers of ps_1_1..1_3
    Quad* const m_v = m_file + IPS_SLOT_COLOR;
    Quad& m_oC = m_file[IPS_SLOT_OUT];
    F m_depth;
    F m_pad[2];  // the first row of a texm3x2 / the first two of a texm3x3
    bool m_v1;
    int m_padRows = 0;  // texm3x3pad rows seen of the matrix being read
  };
};

// ps_1_1..1_3 texture instructions on the stage of the destination register
// `n` with coordinate set n.
template <class P>
void IWideProgram<P>::CRun::Texture1x(const GpuPsInstruction& ins, Quad* out) {
  const std::uint32_t n = ins.dst.index;
  const Quad& tc = m_in.texcoord[n];
  const F zero = P::Zero(), one = P::Set(1.0f);
  const Quad s = ins.sourceCount ? Fetch(ins.src[0]) : Splat(zero);
  Quad coord = {{zero, zero, zero, one}};
  switch (ins.opcode) {
    case GPU_PSOP_TEXKILL:
      Kill(tc, 3);
      return;
    case GPU_PSOP_TEXCOORD:
      for (int c = 0; c < 3; ++c)
        out->v[c] = Sat(tc.v[c]);
      out->v[3] = one;
      return;
    case GPU_PSOP_TEX: {
      const int by = (m_st.psSampling.projectedMask >> n) & 1 ? 3 : -1;
      coord = tc;
      if (!Derivatives(n)) {
        Project(by, &coord, nullptr, nullptr);
        Sample(n, coord, nullptr, nullptr, out);
        return;
      }
      Quad dx = m_in.ddx[n], dy = m_in.ddy[n];
      Project(by, &coord, &dx, &dy);
      Sample(n, coord, &dx, &dy, out);
      return;
    }
    case GPU_PSOP_TEXBEM:
    case GPU_PSOP_TEXBEML: {
      const float* m = m_st.psSampling.bump[n];
      coord.v[0] =
          P::Add(tc.v[0], P::Add(P::Mul(P::Set(m[0]), s.v[0]), P::Mul(P::Set(m[2]), s.v[1])));
      coord.v[1] =
          P::Add(tc.v[1], P::Add(P::Mul(P::Set(m[1]), s.v[0]), P::Mul(P::Set(m[3]), s.v[1])));
      const bool derivatives = Derivatives(n);
      Sample(n, coord, derivatives ? &m_in.ddx[n] : nullptr, derivatives ? &m_in.ddy[n] : nullptr,
             out);
      if (ins.opcode == GPU_PSOP_TEXBEML) {
        const F l = P::Add(P::Mul(s.v[2], P::Set(m[4])), P::Set(m[5]));
        for (int c = 0; c < 4; ++c)
          out->v[c] = Sat(P::Mul(out->v[c], l));
      }
      return;
    }
    case GPU_PSOP_TEXREG2AR:
      coord.v[0] = s.v[3];
      coord.v[1] = s.v[0];
      break;
    case GPU_PSOP_TEXREG2GB:
      coord.v[0] = s.v[1];
      coord.v[1] = s.v[2];
      break;
    case GPU_PSOP_TEXREG2RGB:
      coord.v[0] = s.v[0];
      coord.v[1] = s.v[1];
      coord.v[2] = s.v[2];
      break;
    case GPU_PSOP_TEXM3X2PAD:
    case GPU_PSOP_TEXM3X3PAD:
      // The first rows are kept for the instruction that ends the matrix.
      m_pad[ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 1 ? 1 : 0] = Dot3(tc, s);
      m_padRows = ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 0 ? 1 : 0;
      *out = Splat(zero);
      return;
    case GPU_PSOP_TEXM3X2TEX:
      coord.v[0] = m_pad[0];
      coord.v[1] = Dot3(tc, s);
      break;
    case GPU_PSOP_TEXM3X2DEPTH: {
      const F w = Dot3(tc, s);
      m_depth = P::Select(P::Eq(w, zero), one, P::Div(m_pad[0], w));
      *out = Splat(zero);
      return;
    }
    case GPU_PSOP_TEXM3X3:
    case GPU_PSOP_TEXM3X3TEX:
    case GPU_PSOP_TEXM3X3SPEC:
    case GPU_PSOP_TEXM3X3VSPEC: {
      const Quad nrm = {{m_pad[0], m_pad[1], Dot3(tc, s), zero}};
      if (ins.opcode == GPU_PSOP_TEXM3X3) {
        *out = nrm;
        out->v[3] = one;
        return;
      }
      if (ins.opcode == GPU_PSOP_TEXM3X3TEX) {
        for (int c = 0; c < 3; ++c)
          coord.v[c] = nrm.v[c];
        break;
      }
      // Reflection of the eye vector about the normal: 2 N (N.E) / (N.N) - E.
      Quad eye;
      if (ins.opcode == GPU_PSOP_TEXM3X3SPEC) {
        const float* e = m_st.psConst[ins.src[1].index];
        eye = {{P::Set(e[0]), P::Set(e[1]), P::Set(e[2]), zero}};
      } else {
        eye = {{m_in.texcoord[n - 2].v[3], m_in.texcoord[n - 1].v[3], tc.v[3], zero}};
      }
      const F nn = Dot3(nrm, nrm);
      const F k =
          P::Select(P::Eq(nn, zero), zero, P::Div(P::Mul(P::Set(2.0f), Dot3(nrm, eye)), nn));
      for (int c = 0; c < 3; ++c)
        coord.v[c] = P::Sub(P::Mul(k, nrm.v[c]), eye.v[c]);
      break;
    }
    case GPU_PSOP_TEXDP3TEX:
      coord.v[0] = Dot3(tc, s);
      break;
    case GPU_PSOP_TEXDP3:
      *out = Splat(Dot3(tc, s));
      return;
    default:
      *out = Splat(zero);
      return;
  }
  // Coordinates computed by the program: no derivatives.
  Sample(n, coord, nullptr, nullptr, out);
}

// ps_1_4 texture instructions: texld and texcrd read a coordinate set or
// (texld in the second phase) a temporary, with _dz / _dw projection.
template <class P>
void IWideProgram<P>::CRun::Texture14(const GpuPsInstruction& ins, Quad* out) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    Kill(Register(ins.dst), 3);
    return;
  }
  if (ins.opcode == GPU_PSOP_TEXDEPTH) {
    const Quad& r5 = m_r[5];
    m_depth = P::Select(P::Eq(r5.v[1], P::Zero()), P::Set(1.0f), P::Div(r5.v[0], r5.v[1]));
    *out = r5;
    return;
  }
  const GpuPsOperand& src = ins.src[0];
  const int by = src.modifier == GPU_PSMOD_DZ ? 2 : (src.modifier == GPU_PSMOD_DW ? 3 : -1);
  Quad c, dx, dy;
  const bool derivatives = Coordinates(
      src, by, ins.opcode == GPU_PSOP_TEX && Derivatives(ins.dst.index), &c, &dx, &dy);
  if (src.swizzle == 0xA4)  // .xyz: the fourth component reads as 1
    c.v[3] = P::Set(1.0f);
  else if (src.swizzle == 0xF4)  // .xyw
    c.v[2] = c.v[3];
  if (ins.opcode == GPU_PSOP_TEXCOORD) {
    *out = c;
    return;
  }
  Sample(ins.dst.index, c, derivatives ? &dx : nullptr, derivatives ? &dy : nullptr, out);
}

// ps_2_0 texld, texldp and texldb, and texkill.
template <class P>
void IWideProgram<P>::CRun::Texture20(const GpuPsInstruction& ins, Quad* out) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    Kill(Register(ins.dst), 4);
    return;
  }
  const GpuPsOperand& src = ins.src[0];
  Quad c, dx, dy;
  const bool derivatives =
      Coordinates(src, ins.variant == 1 ? 3 : -1, Derivatives(ins.src[1].index), &c, &dx, &dy);
  if (ins.variant == 2 && derivatives) {
    // A bias of b levels scales the footprint by 2^b.
    const F k = PerLane(c.v[3], [](float x) { return exp2f(x); });
    for (int i = 0; i < 4; ++i) {
      dx.v[i] = P::Mul(dx.v[i], k);
      dy.v[i] = P::Mul(dy.v[i], k);
    }
  }
  Sample(ins.src[1].index, c, derivatives ? &dx : nullptr, derivatives ? &dy : nullptr, out);
}

// One instruction's result, before its destination modifiers; kills
// clear lanes of m_alive.
template <class P>
void IWideProgram<P>::CRun::Compute(const GpuPsInstruction& ins, Quad* out) {
  if (GpuPsIsTextureOp(ins.opcode)) {
    if (m_p.version < GPU_PS_VERSION_1_4)
      Texture1x(ins, out);
    else if (m_p.version == GPU_PS_VERSION_1_4)
      Texture14(ins, out);
    else
      Texture20(ins, out);
    return;
  }
  const F zero = P::Zero();
  const bool matrix = ins.opcode >= GPU_PSOP_M4X4 && ins.opcode <= GPU_PSOP_M3X2;
  // Plain sources are read in place: `out` is never a register (Execute
  // stores it once the instruction, or its co-issued pair, is computed).
  Quad copies[3];
  const Quad none = Splat(zero);
  const Quad& a = ins.sourceCount > 0 ? Source(ins.src[0], &copies[0]) : none;
  const Quad& b = ins.sourceCount > 1 && !matrix ? Source(ins.src[1], &copies[1]) : none;
  const Quad& c = ins.sourceCount > 2 ? Source(ins.src[2], &copies[2]) : none;
  Quad& o = *out;
  switch (ins.opcode) {
    case GPU_PSOP_MOV:
      o = a;
      break;
    case GPU_PSOP_ADD:
      Each<GPU_PSOP_ADD>(a, b, c, &o);
      break;
    case GPU_PSOP_SUB:
      Each<GPU_PSOP_SUB>(a, b, c, &o);
      break;
    case GPU_PSOP_MUL:
      Each<GPU_PSOP_MUL>(a, b, c, &o);
      break;
    case GPU_PSOP_MAD:
      Each<GPU_PSOP_MAD>(a, b, c, &o);
      break;
    case GPU_PSOP_LRP:
      Each<GPU_PSOP_LRP>(a, b, c, &o);
      break;
    case GPU_PSOP_DP3:
      o = Splat(Dot3(a, b));
      break;
    case GPU_PSOP_DP4:
      o = Splat(Dot4(a, b));
      break;
    case GPU_PSOP_DP2ADD:
      o = Splat(P::Add(P::Add(P::Mul(a.v[0], b.v[0]), P::Mul(a.v[1], b.v[1])), c.v[0]));
      break;
    case GPU_PSOP_CND:
      Each<GPU_PSOP_CND>(a, b, c, &o);
      break;
    case GPU_PSOP_CMP:
      Each<GPU_PSOP_CMP>(a, b, c, &o);
      break;
    case GPU_PSOP_MIN:
      Each<GPU_PSOP_MIN>(a, b, c, &o);
      break;
    case GPU_PSOP_MAX:
      Each<GPU_PSOP_MAX>(a, b, c, &o);
      break;
    case GPU_PSOP_RCP:
      o = Splat(Rcp(a.v[0]));
      break;
    case GPU_PSOP_RSQ:
      o = Splat(Rsq(a.v[0]));
      break;
    case GPU_PSOP_EXP:
      o = Splat(PerLane(a.v[0], [](float x) { return exp2f(x); }));
      break;
    case GPU_PSOP_LOG:
      o = Splat(PerLane(a.v[0], [](float x) {
        x = fabsf(x);
        return x == 0.0f ? -std::numeric_limits<float>::infinity() : log2f(x);
      }));
      break;
    case GPU_PSOP_POW: {
      alignas(32) float x[N], y[N];
      P::Store(x, a.v[0]);
      P::Store(y, b.v[0]);
      for (int k = 0; k < N; ++k)
        x[k] = powf(fabsf(x[k]), y[k]);
      o = Splat(P::Load(x));
      break;
    }
    case GPU_PSOP_FRC:
      for (int i = 0; i < 4; ++i)
        o.v[i] = P::Sub(a.v[i], PerLane(a.v[i], [](float x) { return floorf(x); }));
      break;
    case GPU_PSOP_ABS:
      for (int i = 0; i < 4; ++i)
        o.v[i] = P::AndNot(P::Set(-0.0f), a.v[i]);
      break;
    case GPU_PSOP_NRM: {
      const F k = Rsq(Dot3(a, a));
      for (int i = 0; i < 4; ++i)
        o.v[i] = P::Mul(a.v[i], k);
      break;
    }
    case GPU_PSOP_CRS:
      o.v[0] = P::Sub(P::Mul(a.v[1], b.v[2]), P::Mul(a.v[2], b.v[1]));
      o.v[1] = P::Sub(P::Mul(a.v[2], b.v[0]), P::Mul(a.v[0], b.v[2]));
      o.v[2] = P::Sub(P::Mul(a.v[0], b.v[1]), P::Mul(a.v[1], b.v[0]));
      o.v[3] = zero;
      break;
    case GPU_PSOP_SINCOS:
      o.v[0] = PerLane(a.v[0], [](float x) { return cosf(x); });
      o.v[1] = PerLane(a.v[0], [](float x) { return sinf(x); });
      o.v[2] = o.v[3] = zero;
      break;
    case GPU_PSOP_BEM: {
      const float* m = m_st.psSampling.bump[ins.dst.index];
      o.v[0] = P::Add(a.v[0], P::Add(P::Mul(P::Set(m[0]), b.v[0]), P::Mul(P::Set(m[2]), b.v[1])));
      o.v[1] = P::Add(a.v[1], P::Add(P::Mul(P::Set(m[1]), b.v[0]), P::Mul(P::Set(m[3]), b.v[1])));
      o.v[2] = o.v[3] = zero;
      break;
    }
    case GPU_PSOP_M4X4:
    case GPU_PSOP_M4X3:
    case GPU_PSOP_M3X4:
    case GPU_PSOP_M3X3:
    case GPU_PSOP_M3X2: {
      const bool four = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M4X3;
      const std::uint32_t rows = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M3X4 ? 4
                                 : ins.opcode == GPU_PSOP_M3X2                              ? 2
                                                                                            : 3;
      o = Splat(zero);
      for (std::uint32_t r = 0; r < rows; ++r) {
        const Quad row = Fetch(ins.src[1], r);
        o.v[r] = four ? Dot4(a, row) : Dot3(a, row);
      }
      break;
    }
    default:  // nop
      o = Splat(zero);
      break;
  }
}

}  // namespace
