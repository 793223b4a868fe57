// Transfer-curve evaluation: GetValue per call over 1,000,000 x values in scattered order, for
// natural cubic splines of 5, 20 and 100 points and a smoothed polyline of 5 points; the cubic
// also over an ascending sweep of x (the curve editor's pixel columns). The peer is a plain
// natural-spline evaluator written here (contiguous arrays, std::upper_bound, the same clamps).
// After the runs a table gives ns per call against the targets and the ratio to the peer.
//
//   bench_curves --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLineSmooth.h"

namespace {

constexpr int kCalls = 1000000;
const int kPointCounts[] = {5, 20, 100};
constexpr double kCubicTargetNs = 15.0;
constexpr double kSmoothTargetNs = 100.0;

// x values spread over [0, 1] in a scrambled order, so the bisection's branches are not learnt.
const std::vector<double>& xValues() {
  static const std::vector<double> xs = [] {
    std::vector<double> v(kCalls);
    unsigned s = 12345;
    for (double& x : v) {
      s = s * 1664525u + 1013904223u;
      x = (s >> 8) / 16777215.0;
    }
    return v;
  }();
  return xs;
}

// The same number of x values in ascending order.
const std::vector<double>& sweepValues() {
  static const std::vector<double> xs = [] {
    std::vector<double> v(kCalls);
    for (int i = 0; i < kCalls; ++i) v[static_cast<size_t>(i)] = i / (kCalls - 1.0);
    return v;
  }();
  return xs;
}

// A tone curve of n points on the unit square, gently wavy so the spline bends.
std::vector<KXSplinePoint> curvePoints(int n) {
  std::vector<KXSplinePoint> pts;
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / (n - 1);
    pts.emplace_back(x, std::clamp(x + 0.05 * std::sin(9.0 * x), 0.0, 1.0), true, true);
  }
  return pts;
}

// The peer: a natural cubic spline on contiguous arrays, solved with the Thomas algorithm.
class PlainSpline {
 public:
  explicit PlainSpline(const std::vector<KXSplinePoint>& pts) {
    for (const KXSplinePoint& p : pts) {
      x_.push_back(p.x);
      y_.push_back(p.y);
    }
    const size_t n = x_.size();
    m_.assign(n, 0.0);
    std::vector<double> c(n, 0.0), d(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
      const double h0 = x_[i] - x_[i - 1], h1 = x_[i + 1] - x_[i];
      const double rhs = 6.0 * ((y_[i + 1] - y_[i]) / h1 - (y_[i] - y_[i - 1]) / h0);
      const double diag = 2.0 * (h0 + h1) - h0 * c[i - 1];
      c[i] = h1 / diag;
      d[i] = (rhs - h0 * d[i - 1]) / diag;
    }
    for (size_t i = n - 2; i >= 1; --i) m_[i] = d[i] - c[i] * m_[i + 1];
  }

  double value(double x) const {
    if (x < x_.front() || x > x_.back()) return 0.0;
    size_t k = static_cast<size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
    k = std::min(std::max<size_t>(k, 1), x_.size() - 1) - 1;
    const double h = x_[k + 1] - x_[k];
    const double a = (x_[k + 1] - x) / h, b = (x - x_[k]) / h;
    const double v = a * y_[k] + b * y_[k + 1] +
                     ((a * a * a - a) * m_[k] + (b * b * b - b) * m_[k + 1]) * h * h / 6.0;
    return std::clamp(v, 0.0, 1.0);
  }

 private:
  std::vector<double> x_, y_, m_;
};

void CubicGetValue(benchmark::State& state, bool sweep) {
  KXSplineCubic curve(curvePoints(static_cast<int>(state.range(0))));
  const std::vector<double>& xs = sweep ? sweepValues() : xValues();
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : xs) sum += curve.GetValue(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void PlainSplineValue(benchmark::State& state, bool sweep) {
  const PlainSpline curve(curvePoints(static_cast<int>(state.range(0))));
  const std::vector<double>& xs = sweep ? sweepValues() : xValues();
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : xs) sum += curve.value(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void SmoothGetValue(benchmark::State& state) {
  KXSplineLineSmooth curve;
  std::vector<KXSplinePoint> pts = curvePoints(5);
  for (KXSplinePoint& p : pts) p.SetSmoothness(0.6);
  curve.SetPoints(pts);
  const std::vector<double>& xs = xValues();
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : xs) sum += curve.GetValue(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// Benchmark names, written out: g++ 12 at -O3 warns falsely about concatenated strings.
const char* const kOwnNames[] = {"cubic/KXSplineCubic", "cubic_sweep/KXSplineCubic"};
const char* const kPeerNames[] = {"cubic/plain_spline", "cubic_sweep/plain_spline"};
const char* const kOrderNames[] = {"scattered", "sweep"};

double timeOf(const BenchTimes& times, const char* name, int n) {
  char key[96];
  std::snprintf(key, sizeof key, "%s/%d", name, n);
  auto it = times.find(key);
  return it == times.end() ? -1.0 : it->second;
}

void printTable(const BenchTimes& times) {
  std::printf("\nGetValue, ns per call (median CPU time over %d calls)\n", kCalls);
  std::printf("%-30s %8s %8s %10s %12s\n", "curve", "ns/call", "target", "peer ns", "own / peer");
  for (int order = 0; order < 2; ++order) {
    for (int n : kPointCounts) {
      const double own = timeOf(times, kOwnNames[order], n);
      const double peer = timeOf(times, kPeerNames[order], n);
      if (own < 0 || peer <= 0) continue;
      const double ns = own / kCalls;
      char name[64];
      std::snprintf(name, sizeof name, "cubic %d points, %s", n, kOrderNames[order]);
      std::printf("%-30s %8.2f %8.1f %10.2f %12.2f%s\n", name, ns, kCubicTargetNs, peer / kCalls,
                  own / peer, ns > kCubicTargetNs ? "   OVER TARGET" : "");
    }
  }
  const double smooth = timeOf(times, "smooth/KXSplineLineSmooth", 5);
  if (smooth >= 0) {
    const double ns = smooth / kCalls;
    std::printf("%-30s %8.2f %8.1f %10s %12s%s\n", "smoothed 5 points, scattered", ns,
                kSmoothTargetNs, "-", "-", ns > kSmoothTargetNs ? "   OVER TARGET" : "");
  }
}

void registerAll() {
  for (int order = 0; order < 2; ++order) {
    const bool sweep = order == 1;
    for (int n : kPointCounts) {
      benchmark::RegisterBenchmark(kOwnNames[order], CubicGetValue, sweep)->Arg(n);
      benchmark::RegisterBenchmark(kPeerNames[order], PlainSplineValue, sweep)->Arg(n);
    }
  }
  benchmark::RegisterBenchmark("smooth/KXSplineLineSmooth", SmoothGetValue)->Arg(5);
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printTable, true);
}
