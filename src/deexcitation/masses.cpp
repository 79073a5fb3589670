// Nuclear mass excesses, shell-and-pairing terms and fission barriers (MeV).
#include "deexcitation/masses.hpp"

#include <cmath>

#include "deexcitation/deex_messages.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// S(Z), Z = 1..130.
constexpr float szt[130] = {
    20.8f,  15.8f,  21.f,   16.8f,   19.8f,   16.5f,  18.8f,  16.5f,  18.5f,  17.2f,  18.26f,
    15.05f, 16.01f, 12.04f, 13.27f,  11.09f,  12.17f, 10.26f, 11.04f, 8.41f,  9.79f,  7.36f,
    8.15f,  5.63f,  5.88f,  3.17f,   3.32f,   0.82f,  1.83f,  0.97f,  2.33f,  1.27f,  2.92f,
    1.61f,  2.91f,  1.35f,  2.4f,    0.89f,   1.74f,  0.36f,  0.95f,  -0.65f, -0.04f, -1.73f,
    -0.96f, -2.87f, -2.05f, -4.05f,  -3.4f,   -5.72f, -3.75f, -4.13f, -2.42f, -2.85f, -1.01f,
    -1.33f, 0.54f,  -0.02f, 1.74f,   0.75f,   2.24f,  1.f,    1.98f,  0.79f,  1.54f,  0.39f,
    1.08f,  0.f,    0.78f,  -0.35f,  0.58f,   -0.55f, 0.59f,  -0.61f, 0.59f,  -0.35f, 0.32f,
    -0.96f, -0.52f, -2.08f, -2.46f,  -3.64f,  -1.55f, -0.96f, 0.97f,  0.88f,  2.37f,  1.75f,
    2.72f,  1.9f,   2.55f,  1.46f,   1.93f,   0.86f,  1.17f,  0.08f,  0.39f,  -0.76f, -0.39f,
    -1.51f, -1.17f, -2.36f, -1.95f,  -3.06f,  -2.62f, -3.55f, -2.95f, -3.75f, -3.07f, -3.79f,
    -3.06f, -3.77f, -3.05f, -3.78f,  -3.12f,  -3.9f,  -3.35f, -4.24f, -3.86f, -4.92f, -5.06f,
    -6.77f, -7.41f, -9.18f, -10.16f, -11.12f, -9.76f, -9.23f, -7.96f, -7.65f};

// S(N), N = 1..200.
constexpr float snt[200] = {
    -8.4f,  -12.9f,  -8.f,   -11.9f,  -9.2f,   -12.5f,  -10.8f,  -13.6f,  -11.2f,  -12.2f, -12.81f,
    -15.4f, -13.07f, -15.8f, -13.81f, -14.98f, -12.63f, -13.76f, -11.37f, -12.38f, -9.23f, -9.65f,
    -7.64f, -9.17f,  -8.05f, -9.72f,  -8.87f,  -10.76f, -8.64f,  -8.89f,  -6.6f,   -7.13f, -4.77f,
    -5.33f, -3.06f,  -3.79f, -1.72f,  -2.79f,  -0.93f,  -2.19f,  -0.52f,  -1.9f,   -0.45f, -2.2f,
    -1.22f, -3.07f,  -2.42f, -4.37f,  -3.94f,  -6.08f,  -4.49f,  -4.5f,   -3.14f,  -2.93f, -1.04f,
    -1.36f, 0.69f,   0.21f,  2.11f,   1.33f,   3.29f,   2.46f,   4.3f,    3.32f,   4.79f,  3.62f,
    4.97f,  3.64f,   4.63f,  3.07f,   4.06f,   2.49f,   3.3f,    1.46f,   2.06f,   0.51f,  0.74f,
    -1.18f, -1.26f,  -3.54f, -3.97f,  -5.26f,  -4.18f,  -3.71f,  -2.1f,   -1.7f,   -0.08f, -0.18f,
    0.94f,  0.27f,   1.13f,  0.08f,   0.91f,   -0.31f,  0.49f,   -0.78f,  0.08f,   -1.15f, -0.23f,
    -1.41f, -0.42f,  -1.55f, -0.55f,  -1.66f,  -0.66f,  -1.73f,  -0.75f,  -1.74f,  -0.78f, -1.69f,
    -0.78f, -1.6f,   -0.75f, -1.46f,  -0.67f,  -1.26f,  -0.51f,  -1.04f,  -0.53f,  -1.84f, -2.42f,
    -4.52f, -4.76f,  -6.33f, -6.76f,  -7.81f,  -5.8f,   -5.37f,  -3.63f,  -3.35f,  -1.75f, -1.88f,
    -0.61f, -0.9f,   0.09f,  -0.32f,  0.55f,   -0.13f,  0.7f,    -0.06f,  0.49f,   -0.2f,  0.4f,
    -0.22f, 0.36f,   -0.09f, 0.58f,   0.12f,   0.75f,   0.15f,   0.7f,    0.17f,   1.11f,  0.89f,
    1.85f,  1.62f,   2.54f,  2.29f,   3.2f,    2.91f,   3.84f,   3.53f,   4.48f,   4.15f,  5.12f,
    4.78f,  5.75f,   5.39f,  6.31f,   5.91f,   6.87f,   6.33f,   7.13f,   6.61f,   7.3f,   6.31f,
    6.27f,  4.83f,   4.49f,  2.85f,   2.32f,   0.58f,   -0.11f,  -0.98f,  0.81f,   1.77f,  3.37f,
    4.13f,  5.6f,    6.15f,  7.29f,   7.35f,   7.95f,   7.67f,   8.16f,   7.83f,   8.31f,  8.01f,
    8.53f,  8.27f};

// The barrier function at x = 0, 0.02, ..., 1.00.
constexpr float ytab[51] = {
    0.259f,   0.2552f,  0.2507f,  0.2451f,  0.24f,    0.234f,   0.2285f,  0.222f,   0.216f,
    0.21f,    0.203f,   0.1968f,  0.19f,    0.183f,   0.1758f,  0.16924f, 0.16203f, 0.15478f,
    0.1475f,  0.14019f, 0.13284f, 0.12545f, 0.11801f, 0.11052f, 0.10296f, 0.09535f, 0.08768f,
    0.07999f, 0.07229f, 0.0646f,  0.05695f, 0.04937f, 0.04193f, 0.03476f, 0.02811f, 0.02236f,
    0.01762f, 0.01373f, 0.01056f, 0.00798f, 0.00591f, 0.00425f, 0.00296f, 0.00197f, 0.00123f,
    0.00071f, 0.00036f, 0.00015f, 4e-05f,   1e-05f,   0.f};

// The second barrier table on the same grid, read only by ximod.
constexpr float ymodtab[51] = {
    0.122f,  0.121f,  0.1198f, 0.1183f, 0.1169f, 0.1152f, 0.1133f, 0.1113f, 0.109f,
    0.1067f, 0.1042f, 0.1015f, 0.0985f, 0.0954f, 0.0918f, 0.0878f, 0.0835f, 0.079f,
    0.0746f, 0.0696f, 0.0647f, 0.0596f, 0.0542f, 0.0488f, 0.0435f, 0.0388f, 0.034f,
    0.0292f, 0.0246f, 0.0202f, 0.0158f, 0.0122f, 0.009f,  0.0066f, 0.0049f, 0.0036f,
    0.0028f, 0.0022f, 0.0018f, 0.0014f, 0.001f,  0.0009f, 0.0006f, 0.0004f, 0.0002f,
    0.0001f, 0.f,     0.f,     0.f,     0.f,     0.f};

// Measured mass excesses of the light nuclides (Z, A, MeV); He-5 and Li-5 are the states at
// 16.76 and 16.66 MeV that the Fermi break-up uses.
struct light_excess {
  int z, a;
  float dm;
};
constexpr light_excess light_table[] = {
    {1, 1, 7.289f},   {1, 2, 13.136f},  {1, 3, 14.95f},   {1, 4, 25.92f},   {1, 5, 33.79f},
    {2, 3, 14.931f},  {2, 4, 2.425f},   {2, 5, 28.15f},   {2, 6, 17.593f},  {2, 7, 26.111f},
    {2, 8, 31.599f},  {3, 5, 28.34f},   {3, 6, 14.087f},  {3, 7, 14.908f},  {3, 8, 20.947f},
    {4, 6, 18.375f},  {4, 7, 15.769f},  {4, 8, 4.942f},   {4, 9, 11.348f},  {4, 10, 12.607f},
    {4, 11, 20.176f}, {4, 12, 25.072f}, {5, 9, 12.415f},  {5, 10, 12.052f}, {5, 11, 8.668f},
    {5, 12, 13.37f},  {5, 13, 16.562f}, {5, 14, 24.23f},  {6, 10, 15.702f}, {6, 11, 10.65f},
    {6, 12, 0.f},     {6, 13, 3.125f},  {6, 14, 3.02f},   {7, 13, 5.346f},  {7, 14, 2.864f},
    {7, 15, 0.102f},  {7, 16, 5.683f},  {7, 17, 7.871f},  {7, 18, 13.274f}, {7, 19, 15.79f},
    {8, 14, 8.007f},  {8, 15, 2.863f},  {8, 16, -4.737f}, {8, 17, -0.809f}, {8, 18, -0.783f},
    {8, 19, 3.332f},  {8, 20, 3.799f},  {9, 17, 1.952f},  {9, 18, 0.873f},  {9, 19, -1.486f},
    {9, 20, -0.016f}, {9, 21, -0.046f}, {10, 19, 1.752f}, {10, 20, -7.041f}};

// The liquid-drop mass excess LD(A, Z).
float liquid_drop(float a, float z) {
  const float ac = std::cbrt(a);
  const float m = ac * ac;
  const float i = (a - 2.0f * z) / a;
  // Squared below, this factor reduces the surface term for small nuclei.
  const float o = 1.0f - 0.62025f / m;
  const float t = 0.4323f * z * std::cbrt(z) / ac;
  // The terms are volume energy with asymmetry, the free nucleons, the surface, the Coulomb energy
  // and its Z^(4/3) correction. The free part 8.071 A - 0.783 Z equals 8.071 per neutron plus
  // 7.288 per proton.
  return (31.4506f * i * i - 17.0354f) * a + (8.071f * a - 0.783f * z) +
         (25.8357f - 44.2355f * i * i) * o * o * m +
         (1.0f - 1.5849f / m + 1.2273f / a + 1.5772f / (m * m)) * 0.779f * z * (z - 1.0f) / ac -
         (1.0f - 0.57811f / ac - 0.14518f / m + 0.49597f / a) * t;
}

// Nucleon count rounded as the mass routines take it.
int32_t whole(float v) { return fort::int_(v + 0.5f); }

float pow53(float p) { return p * std::cbrt(p * p); }

// The magic-number shell function F(P).
float shell_function(int32_t p, const float* q, const float* magic) {
  const float pf = static_cast<float>(p);
  // The search below starts at the interval from 2 to 8, so counts up to 2 are handled with the
  // first slope here.
  if (p <= 2) return q[0] * pf - 0.6f * pow53(pf);
  int i = 1;
  while (magic[i + 1] < pf) ++i;
  // q is the mean slope of 0.6 p^(5/3) between two magic numbers, so F is the chord minus the
  // curve: zero at the magic numbers and positive between them. The count must not pass 258, the
  // last magic number; lymasm tests for that before calling.
  return q[i] * (pf - magic[i]) - 0.6f * (pow53(pf) - pow53(magic[i]));
}

}  // namespace

// Outside the tabulated range the shell term is zero, which leaves the plain liquid-drop value in
// dela1 and barie1.
float shell_z(int32_t z) { return z >= 1 && z <= 130 ? szt[z - 1] : 0.0f; }
float shell_n(int32_t n) { return n >= 1 && n <= 200 ? snt[n - 1] : 0.0f; }

float dela8(const float& a, const float& z) {
  const int32_t ia = whole(a), iz = whole(z);
  // Single nucleons and systems without protons or without neutrons have no liquid-drop value; the
  // huge excess makes any channel that leads to them energetically closed.
  if (ia < 2 || iz < 1 || iz >= ia) return 1001.0f;
  return liquid_drop(a, z);
}

// Tries the sources in order: pure neutrons or protons as a sum of free nucleons, then the
// measured table, then liquid drop plus shell terms. The first two must come first, because
// liquid_drop is not meant for systems of one nucleon type, as the test in dela8 shows.
void dela1(const float& a, const float& z, float& dm, float& dsh) {
  const int32_t ia = whole(a), iz = whole(z), in = ia - iz;
  if (iz == 0) {
    dm = 8.071f * static_cast<float>(in);
    dsh = 0.0f;
    return;
  }
  if (in == 0) {
    dm = 7.289f * static_cast<float>(iz);
    dsh = 0.0f;
    return;
  }
  if (iz <= 10) {
    for (const auto& e : light_table) {
      if (e.z == iz && e.a == ia) {
        dm = e.dm;
        // For a measured nuclide dsh is the remainder over the liquid drop, so dm = liquid_drop +
        // dsh holds here as it does for the formula.
        dsh = ia >= 2 && in >= 1 ? dm - liquid_drop(a, z) : 0.0f;
        return;
      }
    }
  }
  dsh = shell_z(iz) + shell_n(in);
  dm = liquid_drop(a, z) + dsh;
}

float barie1(const float& a, const float& z) {
  const float x = z * z / a;
  // The two branches meet at 12.5 MeV at x = 33.5. For Z = 92, A = 238, x is 35.56 and the smooth
  // part is about 8.1 MeV.
  const float b = x <= 33.5f ? 12.5f + 4.7f * std::pow(33.5f - x, 0.75f)
                             : 12.5f - 2.7f * std::pow(x - 33.5f, 0.666667f);
  const int32_t iz = fort::int_(z + 0.1f);
  const int32_t in = fort::int_(a + 0.1f) - iz;
  const bool z_even = iz % 2 == 0, n_even = in % 2 == 0;
  // The pairing shift is -0.5 for even-even, 0.5 for even Z with odd N, 0 for odd Z with even N
  // and 1 for odd-odd.
  const float p = z_even ? (n_even ? -0.5f : 0.5f) : (n_even ? 0.0f : 1.0f);
  // A negative shell term means a more tightly bound ground state, so subtracting it raises the
  // barrier. A negative result is cut to zero.
  const float bf = b + p - shell_z(iz) - shell_n(in);
  return bf > 0.0f ? bf : 0.0f;
}

namespace {

// Six-point Lagrange interpolation in a barrier table on the grid x = 0, 0.02, ..., 1.
float barrier_table(const float (&tab)[51], const float& x) {
  // t measures x in grid steps: x = 0.5 gives 25 and returns the tabulated entry directly, while x
  // = 0.71 gives 35.5 and uses nodes 33 to 38.
  const float t = 50.0f * x;
  const int32_t i = fort::int_(t);
  // The last valid index is 50, so x of 1.02 and above returns zero before the table is touched.
  if (i >= 51) return 0.0f;
  if (t - static_cast<float>(i) < 1e-4f) return tab[i];
  // The six nodes are two below, the one at i and three above. Near the ends the window is moved
  // to 0..5 or 45..50 so that it stays within the table.
  int first = i - 2;
  if (i <= 1) first = 0;
  if (i >= 48) first = 45;
  float sum = 0.0f;
  for (int m = first; m < first + 6; ++m) {
    float l = 1.0f;
    for (int n = first; n < first + 6; ++n)
      if (n != m) l *= (t - static_cast<float>(n)) / static_cast<float>(m - n);
    sum += l * tab[m];
  }
  return sum;
}

}  // namespace

float xi(const float& x) { return barrier_table(ytab, x); }

float ximod(const float& x) { return barrier_table(ymodtab, x); }

// Spherical liquid-drop mass, then a shell correction minimised over the deformation th.
// Intermediate results go to lymasm_state, which delam reads afterwards.
void lymasm(const int32_t& iz, const int32_t& ia, float& em, float& bf, int32_t& flag) {
  // With no protons bf and flag are left as they were, so the caller has to initialise them, as
  // delam does.
  if (iz == 0) {
    em = 0.0f;
    return;
  }
  flag = 0;
  constexpr float magic[10] = {0.f, 2.f, 8.f, 14.f, 28.f, 50.f, 82.f, 126.f, 184.f, 258.f};
  float q[9];
  // Mean slope of 0.6 p^(5/3) over each interval between magic numbers, used by shell_function.
  for (int i = 0; i < 9; ++i)
    q[i] = 0.6f * (pow53(magic[i + 1]) - pow53(magic[i])) / (magic[i + 1] - magic[i]);
  const int32_t n = ia - iz;
  const float a = static_cast<float>(ia), zf = static_cast<float>(iz), nf = static_cast<float>(n);
  const float i_as = (nf - zf) / a;
  const float c = 1.0f - 1.7826f * i_as * i_as;
  const float a_s = 17.9439f * c;
  const float a13 = std::cbrt(a);
  const float es = a_s * a13 * a13;
  const float ec = 0.7053f * zf * zf / a13;
  // f is 1 for even-even, 0 for odd A and -1 for odd-odd nuclei. In the mass below it lowers an
  // even-even nucleus of A = 100 by 1.1 MeV.
  const float f = static_cast<float>(1 - n % 2 - iz % 2);
  lymasm_state.m_sph = 7.28899f * zf + 8.07144f * nf + ec - 1.15302646f * zf * zf / a -
                       11.0f * f / std::sqrt(a) - 15.4941f * c * a + es;
  // Ratio of Coulomb energy to twice the surface energy; from x = 1 on the drop has no barrier
  // left.
  const float x = ec / (2.0f * es);
  lymasm_state.bf_ld = x < 1.0f ? xi(x) * es : 0.0f;

  const int32_t counts[2] = {n, iz};
  for (int k = 0; k < 2; ++k) {
    if (counts[k] > 258) {
      kv_err(recio::format("('FAILURE IN LYMASS - Y(',I1,') EXCEEDS LAST MAGIC NO.')", k + 2),
             ex::software);
    }
  }
  const float fsum = shell_function(n, q, magic) + shell_function(iz, q, magic);
  // Shell energy of the spherical shape: the bumps of neutrons and protons, scaled by size, minus
  // a smooth part. At magic numbers fsum vanishes, which makes s negative.
  const float s = 5.8f * (fsum / std::pow(a / 2.0f, 0.6666667f) - 0.325f * a13);
  const float d = 2.0f * 0.197136f * a_s * (1.0f - x);
  const float r = s / d;
  float w = 0.0f;
  // Since r = s / d, this reads d - 3s > 0: the energy rises from th = 0, so the spherical shape
  // is a minimum and w is simply s. Otherwise a deformed minimum is searched for.
  if ((1.0f - 3.0f * r) * d > 0.0f) {
    w = s;
  } else {
    const float u = 0.197136f * a_s * 0.4259177f * 0.444f * (1.0f + 2.0f * x) / a13;
    const float kk = 1.5f * u / d;
    auto ex = [](float th) { return th * th >= 30.0f ? 1e-20f : std::exp(-th * th); };
    // The search may restart once from 0.1; a second failure is the failure of the model.
    bool converged = false;
    float th = 1.0f;
    for (int attempt = 0; attempt < 2 && !converged; ++attempt) {
      if (attempt == 1) {
        // g times d at th = 0.1, with exp(-0.01) = 0.99004984. A positive value means that the
        // energy already rises there, so a minimum lies between 0 and 0.1 and a start at 0.1 is
        // close to it.
        if ((1.0f - 0.1f * kk - 2.98f * r * 0.99004984f) * d <= 0.0f) break;
        th = 0.1f;
      }
      bool restart = false;
      for (int step = 0; step < 10; ++step) {
        const float e = ex(th);
        // The deformation energy is s (1 - 2 th^2) exp(-th^2) + d th^2 - u th^3. g is its
        // derivative divided by 2 th d, which removes the trivial root at th = 0; gp is the
        // derivative of g for the Newton step.
        const float g = 1.0f - kk * th - (3.0f - 2.0f * th * th) * r * e;
        const float gp = (10.0f - 4.0f * th * th) * r * th * e - kk;
        const float next = th - g / gp;
        const bool done = std::fabs(next - th) < 1e-4f;
        th = next;
        // A step to zero or below has left the range of deformations and sends the search to the
        // restart.
        if (th <= 0.0f) {
          restart = true;
          break;
        }
        if (done) {
          const float e2 = ex(th);
          // Half the second derivative of the energy. A value of zero or less means that Newton
          // found a maximum or a flat point, which is no ground state.
          if ((1.0f - 2.0f * kk * th - ((4.0f * th * th - 12.0f) * th * th + 3.0f) * r * e2) * d <=
              0.0f) {
            restart = true;
          } else {
            converged = true;
          }
          break;
        }
      }
      if (!restart && !converged) break;  // ten steps without convergence
    }
    // On failure the spherical mass is returned with a zero barrier and flag 1. lymasm_state.w is
    // not written on this path, which is why delam clears it before the call.
    if (!converged) {
      flag = 1;
      em = lymasm_state.m_sph;
      bf = 0.0f;
      return;
    }
    const float e = ex(th);
    w = s * (1.0f - 2.0f * th * th) * e + (d - u * th) * th * th;
  }
  lymasm_state.w = w;
  em = lymasm_state.m_sph + w;
  // The shell energy shifts the ground state but not the saddle: bf_ld = 6 and w = -5 give a
  // barrier of 11 MeV.
  bf = lymasm_state.bf_ld - w;
}

void delam(const float& a, const float& z, float& dm, float& dp, float& bf) {
  const int32_t ia = whole(a), iz = whole(z), in = ia - iz;
  if (iz < 0 || in < 0) {
    deex_console("(2X,'ERROR IN DELAM: IZ=',I5,' IN=',I5)", iz, in);
    // No such nucleus: a mass excess and a barrier that close every channel leading to it.
    dm = 1001.0f;
    dp = 0.0f;
    bf = 1001.0f;
    return;
  }
  // In this range lymasm provides the barrier and the shell energy, while the mass excess comes
  // from dela8; em is not used.
  if (ia >= 65 && in <= 240 && iz <= 240) {
    lymasm_state.w = 0.0f;
    float em = 0.0f, bfl = 0.0f;
    int32_t flag = 0;
    lymasm(iz, ia, em, bfl, flag);
    // If the deformation search failed, the liquid-drop barrier replaces the zero that lymasm
    // returned.
    bf = flag == 1 ? lymasm_state.bf_ld : bfl;
    const float f = static_cast<float>(1 - in % 2 - iz % 2);
    // Adds the same pairing term as lymasm to the shell energy, with w being zero after a failed
    // search.
    dp = lymasm_state.w - f * 11.0f / std::sqrt(a);
    dm = dela8(a, z);
    return;
  }
  dela1(a, z, dm, dp);
  // Below A = 65 the barrier of 1001 MeV closes fission; barie1 is left for heavy nuclei with N or
  // Z above 240.
  bf = ia < 65 ? 1001.0f : barie1(a, z);
  if (a > 55.0f && a < 65.0f) {
    // h falls from 1 at A = 55 to 0 at A = 65, so the masses pass into the dela8 values without a
    // jump. At A = 60 both sources count half.
    const float h = 1.0f - (a - 55.0f) / 10.0f;
    dm = (1.0f - h) * dela8(a, z) + h * dm;
  }
}

// Besides returning the mass excess, a call for A >= 65 can overwrite lymasm_state, so values of
// an earlier nucleus have to be read before it.
float mass_excess(float a, float z) {
  float dm = 0.0f, dp = 0.0f, bf = 0.0f;
  delam(a, z, dm, dp, bf);
  return dm;
}

}  // namespace kv
