// Sample moments and their standard errors, for tests that compare sampled distributions with
// known means, standard deviations and probabilities.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace kvtest {

// Mean, standard deviation and the standard errors of both from a sample.
struct sample_stats {
  double n = 0.0;
  double mean = 0.0;
  double sd = 0.0;
  double se_mean = 0.0;  // sd / sqrt(n)
  double se_sd = 0.0;    // from the fourth central moment: sqrt((m4 - var^2) / n) / (2 sd)
};

inline sample_stats stats_of(const std::vector<double>& v) {
  sample_stats s;
  s.n = static_cast<double>(v.size());
  for (double x : v) s.mean += x;
  s.mean /= s.n;
  double m2 = 0.0, m4 = 0.0;
  for (double x : v) {
    const double d = (x - s.mean) * (x - s.mean);
    m2 += d;
    m4 += d * d;
  }
  m2 /= s.n;
  m4 /= s.n;
  s.sd = std::sqrt(m2);
  s.se_mean = std::sqrt(m2 / s.n);
  s.se_sd = s.sd > 0.0 ? std::sqrt(std::fmax(m4 - m2 * m2, 0.0) / s.n) / (2.0 * s.sd) : 0.0;
  return s;
}

// The sample's mean and standard deviation lie within three standard errors of the expected
// values; an expected standard deviation of 0 asks for every value to equal the mean.
inline void expect_distribution(const std::vector<double>& v, double mean, double sd,
                                const char* what) {
  SCOPED_TRACE(what);
  const sample_stats s = stats_of(v);
  if (sd == 0.0) {
    for (double x : v) ASSERT_NEAR(x, mean, 1e-12 * (1.0 + std::fabs(mean)));
    return;
  }
  EXPECT_NEAR(s.mean, mean, 3.0 * s.se_mean);
  EXPECT_NEAR(s.sd, sd, 3.0 * s.se_sd);
}

// k hits out of n match the probability p within three binomial standard errors.
inline void expect_frequency(double k, double n, double p, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(k / n, p, 3.0 * std::sqrt(p * (1.0 - p) / n));
}

}  // namespace kvtest
