// Nanoseconds per evaluation of the formula language over a grid of (R, S), against the same
// formulas written directly in C++ (extended precision, the processor's sine and cosine) and,
// where it is installed, against muParser.
//   (a) the three default formulas, all three at each point of the grid;
//   (b) (R+1)*(S-2)/3+R*S-S^2, without transcendental functions.
#include <benchmark/benchmark.h>

#include <array>
#include <stdexcept>
#include <string>

#include "base/x87.h"
#include "expr/expression.h"

#ifdef PENUMBRIX_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

constexpr std::array<const char*, 3> kDefaultFormulas = {"sin(r)*(4+2*cos(s))",
                                                         "cos(r)*(4+2*cos(s))", "2*sin(s)"};
constexpr const char* kPolynomial = "(R+1)*(S-2)/3+R*S-S^2";

// The default parameter ranges, r from 2 to 6.75 and s from 0 to 6.28, on a 32 x 32 grid.
struct TGrid {
  static constexpr int kSide = 32;
  std::array<double, kSide * kSide> r{};
  std::array<double, kSide * kSide> s{};

  TGrid() {
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        r[i * kSide + j] = 2 + 4.75 * i / (kSide - 1);
        s[i * kSide + j] = 6.28 * j / (kSide - 1);
      }
  }
  static int Next(int point) { return (point + 1) % (kSide * kSide); }
};

const TGrid grid;

// The view-state fields that the evaluator reads.
struct TVariables {
  double R = 0, S = 0, T = 0, K = 0, N = 0, X = 0, Y = 0, Z = 0;
  TFormulaVariables Pointers() const { return {&R, &S, &T, &K, &N, &X, &Y, &Z}; }
};

TPostfixProgram Compiled(const char* formula) {
  TPostfixProgram program;
  std::string error;
  CompileExpression(formula, error, program);
  if (!error.empty()) throw std::runtime_error(error);
  return program;
}

// Runs `evaluate(r, s)` once per iteration, walking the grid point by point.
template <typename Evaluate>
void OverGrid(benchmark::State& state, Evaluate evaluate) {
  int point = 0;
  for (auto _ : state) {
    evaluate(grid.r[point], grid.s[point]);
    point = TGrid::Next(point);
  }
}

// The evaluator on compiled formulas, all of them at each point.
template <size_t kCount>
void EvaluatorOverGrid(benchmark::State& state, const std::array<const char*, kCount>& formulas) {
  std::array<TPostfixProgram, kCount> programs;
  for (size_t i = 0; i < kCount; ++i) programs[i] = Compiled(formulas[i]);
  TVariables variables;
  const TFormulaVariables pointers = variables.Pointers();
  std::string error;
  OverGrid(state, [&](double r, double s) {
    variables.R = r;
    variables.S = s;
    for (const TPostfixProgram& program : programs)
      benchmark::DoNotOptimize(EvaluateProgram(program, error, pointers));
  });
}

void BM_Evaluator_DefaultFormulas(benchmark::State& state) {
  EvaluatorOverGrid(state, kDefaultFormulas);
}

void BM_Direct_DefaultFormulas(benchmark::State& state) {
  OverGrid(state, [](long double r, long double s) {
    benchmark::DoNotOptimize(static_cast<double>(ProcessorSin(r) * (4 + 2 * ProcessorCos(s))));
    benchmark::DoNotOptimize(static_cast<double>(ProcessorCos(r) * (4 + 2 * ProcessorCos(s))));
    benchmark::DoNotOptimize(static_cast<double>(2 * ProcessorSin(s)));
  });
}

void BM_Evaluator_Polynomial(benchmark::State& state) {
  EvaluatorOverGrid(state, std::array{kPolynomial});
}

void BM_Direct_Polynomial(benchmark::State& state) {
  OverGrid(state, [](long double r, long double s) {
    benchmark::DoNotOptimize(static_cast<double>((r + 1) * (s - 2) / 3 + r * s - s * s));
  });
}

BENCHMARK(BM_Evaluator_DefaultFormulas);
BENCHMARK(BM_Direct_DefaultFormulas);
BENCHMARK(BM_Evaluator_Polynomial);
BENCHMARK(BM_Direct_Polynomial);

#ifdef PENUMBRIX_HAVE_MUPARSER
// muParser is case sensitive: the variables are defined under both spellings.
void DefineVariables(mu::Parser& parser, double& r, double& s) {
  parser.DefineVar("r", &r);
  parser.DefineVar("R", &r);
  parser.DefineVar("s", &s);
  parser.DefineVar("S", &s);
}

void BM_MuParser_DefaultFormulas(benchmark::State& state) {
  double r = 0, s = 0;
  mu::Parser parsers[3];
  for (int i = 0; i < 3; ++i) {
    DefineVariables(parsers[i], r, s);
    parsers[i].SetExpr(kDefaultFormulas[i]);
    parsers[i].Eval();  // parses once; later calls run the byte code
  }
  OverGrid(state, [&](double pointR, double pointS) {
    r = pointR;
    s = pointS;
    for (mu::Parser& parser : parsers) benchmark::DoNotOptimize(parser.Eval());
  });
}

void BM_MuParser_Polynomial(benchmark::State& state) {
  double r = 0, s = 0;
  mu::Parser parser;
  DefineVariables(parser, r, s);
  parser.SetExpr(kPolynomial);
  parser.Eval();
  OverGrid(state, [&](double pointR, double pointS) {
    r = pointR;
    s = pointS;
    benchmark::DoNotOptimize(parser.Eval());
  });
}

BENCHMARK(BM_MuParser_DefaultFormulas);
BENCHMARK(BM_MuParser_Polynomial);
#endif

}  // namespace

BENCHMARK_MAIN();
