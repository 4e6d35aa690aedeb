/*
 * Derives both gradients of a tile one picture row at a time, in two one-dimensional passes
 * instead of a full two-dimensional correlation. For each row, the pass along y turns the source
 * rows around it into two line buffers, one smoothed and one derived, and the pass along x then
 * combines those into gx and gy, which are stored together with their absolute values and mean.
 * Kernels are folded about their centre first, so each pair of taps costs one multiplication.
 * deriveTile chooses a template instance by the kernels' radii and by whether 16 bits can hold the
 * sums. Vector loops take eight elements at a time and scalar loops finish the rest with the same
 * results.
 */
#include "gradient_pass.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace {

// A row is handled as a flat run of interleaved values, so the same channel of the next pixel lies
// this many elements on. Only the pass along x has to step by it.
const int channels = 3;

// Builds row taps - 1 of Pascal's triangle: 1 tap gives 1, 3 taps give 1 2 1, and 5 give 1 4 6 4
// 1. The weights sum to 2 to the power taps - 1.
std::vector<int> binomial(int taps)
{
    std::vector<int> row{1};
    for (int n = 1; n < taps; ++n) {
        std::vector<int> next(row.size() + 1, 0);
        for (size_t i = 0; i < row.size(); ++i) {
            next[i] += row[i];
            next[i + 1] += row[i];
        }
        row = next;
    }
    return row;
}

// A kernel folded about its centre: weights[i] weighs the taps i away on
// either side, weights[0] the centre. A smoothing kernel adds each pair; a
// derivative, antisymmetric, takes the tap after the centre minus the one
// before.
struct FoldedKernel {
    std::vector<short> weights;

    // Keeps only the centre and what follows it, so the length must be odd and the other half must
    // mirror it, with the sign flipped for a derivative. 1 4 6 4 1 folds to 6 4 1.
    explicit FoldedKernel(const std::vector<int>& kernel)
    {
        const size_t centre = kernel.size() / 2;
        for (size_t i = centre; i < kernel.size(); ++i)
            weights.push_back(static_cast<short>(kernel[i]));
    }
    int radius() const { return static_cast<int>(weights.size()) - 1; }
    // Counts every weight twice and takes the centre back once: 6 4 1 gives 2 * 11 - 6 = 16, the
    // sum of the unfolded kernel.
    int sum() const { return 2 * std::accumulate(weights.begin(), weights.end(), 0) - weights[0]; }
    int absoluteSum() const
    {
        int total = 0;
        for (short w : weights)
            total += std::abs(w);
        return 2 * total - std::abs(weights[0]);
    }
};

#if CV_SIMD128
// The kernel's weights, each in every lane.
template <int Radius>
std::array<cv::v_int16x8, static_cast<size_t>(Radius + 1)> broadcast(const FoldedKernel& kernel)
{
    // The kernel must hold at least Radius + 1 weights; deriveTile ensures it by matching the
    // template's radii to the kernels' own.
    std::array<cv::v_int16x8, static_cast<size_t>(Radius + 1)> weights;
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = cv::v_setall_s16(kernel.weights[i]);
    return weights;
}
#endif

// The source row y + j at rows[radius + j], reflected at the picture's edges.
void gatherRows(const cv::Mat& source, int y, int radius, std::vector<const uchar*>& rows)
{
    // Only pointers are gathered, no pixels copied. At y = 0 with radius 2, in a picture of at
    // least three rows, the entries point at rows 2, 1, 0, 1, 2.
    for (int j = -radius; j <= radius; ++j)
        rows[static_cast<size_t>(radius + j)] =
            source.ptr<uchar>(cv::borderInterpolate(y + j, source.rows, cv::BORDER_REFLECT_101));
}

// Along the row elements [begin, end) gathered in `rows`: the source smoothed
// along y into smoothed[e - begin], its derivative along y into derived[e - begin].
// The kernels' radii are the template's, so that the taps unroll.
template <int SmoothingRadius, int DerivativeRadius>
void passAlongY(const std::vector<const uchar*>& rows, const FoldedKernel& smoothing,
                const FoldedKernel& derivative, int begin, int end, short* smoothed,
                short* derived)
{
    // The rows reach out to the larger of the two radii, so the centre comes from their number;
    // for aperture 1 the smoothing radius is 0 while three rows are gathered.
    const int radius = static_cast<int>(rows.size()) / 2;
    const auto row = [&](int j) { return rows[static_cast<size_t>(radius + j)]; };
    int e = begin;
#if CV_SIMD128
    const auto smoothingWeights = broadcast<SmoothingRadius>(smoothing);
    const auto derivativeWeights = broadcast<DerivativeRadius>(derivative);
    for (; e + 8 <= end; e += 8) {
        // Widened to 16 bits before any sum: a pair of bytes adds up to 510 and differs by as
        // little as -255, neither of which fits a byte.
        const auto tap = [&](int j) { return cv::v_reinterpret_as_s16(cv::v_load_expand(row(j) + e)); };
        cv::v_int16x8 s = cv::v_mul_wrap(tap(0), smoothingWeights[size_t(0)]);
        for (int j = 1; j <= SmoothingRadius; ++j)
            s += cv::v_mul_wrap(tap(j) + tap(-j), smoothingWeights[size_t(j)]);
        // Starts at the first pair, since the centre weight of an antisymmetric kernel is zero.
        cv::v_int16x8 d = cv::v_mul_wrap(tap(1) - tap(-1), derivativeWeights[size_t(1)]);
        for (int j = 2; j <= DerivativeRadius; ++j)
            d += cv::v_mul_wrap(tap(j) - tap(-j), derivativeWeights[size_t(j)]);
        cv::v_store(smoothed + (e - begin), s);
        cv::v_store(derived + (e - begin), d);
    }
#endif
    // Takes the elements left over after the last full eight, or the whole row where there is no
    // SIMD. The narrowing to short below loses nothing, because deriveTile has asserted that these
    // sums fit.
    for (; e < end; ++e) {
        int s = smoothing.weights[0] * row(0)[e];
        for (int j = 1; j <= SmoothingRadius; ++j)
            s += smoothing.weights[size_t(j)] * (row(j)[e] + row(-j)[e]);
        int d = 0;
        for (int j = 1; j <= DerivativeRadius; ++j)
            d += derivative.weights[size_t(j)] * (row(j)[e] - row(-j)[e]);
        smoothed[e - begin] = static_cast<short>(s);
        derived[e - begin] = static_cast<short>(d);
    }
}

// Where one row of the tile goes.
struct OutputRow {
    // Each pointer already stands at the tile's first element of the row, so they are indexed from
    // the tile's left edge and not the picture's.
    short* dx;
    short* dy;
    uchar* absDx;
    uchar* absDy;
    uchar* result;
};

// Absolute values are taken from the saturated derivatives, in int so that -32768 has a positive
// counterpart. The mean adds 1 before halving only when the halved sum is odd, which sends halves
// to the even neighbour: a sum of 5 gives 2, a sum of 7 gives (7 + 1) >> 1 = 4.
void finish(int gx, int gy, const OutputRow& out, int e)
{
    const short dx = cv::saturate_cast<short>(gx);
    const short dy = cv::saturate_cast<short>(gy);
    const int ax = std::min(std::abs(int{dx}), 255);
    const int ay = std::min(std::abs(int{dy}), 255);
    out.dx[e] = dx;
    out.dy[e] = dy;
    out.absDx[e] = static_cast<uchar>(ax);
    out.absDy[e] = static_cast<uchar>(ay);
    const int sum = ax + ay;
    out.result[e] = static_cast<uchar>((sum + ((sum >> 1) & 1)) >> 1);
}

#if CV_SIMD128
// Eight elements of the same arithmetic, which must match the scalar overload bit for bit or the
// columns at a row's end would differ from the rest. The absolute value is unsigned, so -32768
// becomes 32768 before the clamp to 255, and the sum of two clamped values, at most 510, fits its
// lane.
void finish(const cv::v_int16x8& gx, const cv::v_int16x8& gy, const OutputRow& out, int e)
{
    const cv::v_uint16x8 maximum = cv::v_setall_u16(255);
    const cv::v_uint16x8 ax = cv::v_min(cv::v_abs(gx), maximum);
    const cv::v_uint16x8 ay = cv::v_min(cv::v_abs(gy), maximum);
    cv::v_store(out.dx + e, gx);
    cv::v_store(out.dy + e, gy);
    cv::v_pack_store(out.absDx + e, ax);
    cv::v_pack_store(out.absDy + e, ay);
    const cv::v_uint16x8 sum = ax + ay;
    cv::v_pack_store(out.result + e, (sum + ((sum >> 1) & cv::v_setall_u16(1))) >> 1);
}
#endif

// Along x over the row's `count` elements: smoothed and derived hold the
// pass along y from `radius` pixels before the row's first to as many after.
// `Wide` sums in 32 bits, for kernels whose sums leave 16.
template <int SmoothingRadius, int DerivativeRadius, bool Wide>
void passAlongX(const short* smoothed, const short* derived, const FoldedKernel& smoothing,
                const FoldedKernel& derivative, int delta, int radius, int count,
                const OutputRow& out)
{
    // Skips the margin of `radius` pixels, so that negative offsets up to that many pixels stay
    // inside the buffer.
    const short* s = smoothed + radius * channels;
    const short* d = derived + radius * channels;
    int e = 0;
#if CV_SIMD128
    const auto smoothingWeights = broadcast<SmoothingRadius>(smoothing);
    const auto derivativeWeights = broadcast<DerivativeRadius>(derivative);
    // The pairs of taps i pixels away, as the passes along y fold them.
    const auto differenceAt = [&](int at, int i) {
        // gx takes differences of the smoothed buffer and gy, below, sums of the derived one: each
        // gradient is derived along one axis and smoothed along the other.
        return cv::v_load(s + at + i * channels) - cv::v_load(s + at - i * channels);
    };
    const auto sumAt = [&](int at, int i) {
        return cv::v_load(d + at + i * channels) + cv::v_load(d + at - i * channels);
    };
    if constexpr (!Wide) {
        // Starting from delta keeps every partial sum within 16 bits too, because deriveTile
        // counted it in when it chose this branch.
        const cv::v_int16x8 shift = cv::v_setall_s16(static_cast<short>(delta));
        for (; e + 8 <= count; e += 8) {
            cv::v_int16x8 gx = shift;
            for (int i = 1; i <= DerivativeRadius; ++i)
                gx += cv::v_mul_wrap(differenceAt(e, i), derivativeWeights[size_t(i)]);
            cv::v_int16x8 gy = shift + cv::v_mul_wrap(cv::v_load(d + e), smoothingWeights[size_t(0)]);
            for (int i = 1; i <= SmoothingRadius; ++i)
                gy += cv::v_mul_wrap(sumAt(e, i), smoothingWeights[size_t(i)]);
            finish(gx, gy, out, e);
        }
    } else {
        const cv::v_int32x4 shift = cv::v_setall_s32(delta);
        const auto add = [](cv::v_int32x4& low, cv::v_int32x4& high, const cv::v_int16x8& taps,
                            const cv::v_int16x8& weight) {
            cv::v_int32x4 productLow, productHigh;
            // The full 32-bit products of eight lanes fill two registers, hence the low and high
            // halves of each sum.
            cv::v_mul_expand(taps, weight, productLow, productHigh);
            low += productLow;
            high += productHigh;
        };
        for (; e + 8 <= count; e += 8) {
            cv::v_int32x4 gxLow = shift, gxHigh = shift, gyLow = shift, gyHigh = shift;
            for (int i = 1; i <= DerivativeRadius; ++i)
                add(gxLow, gxHigh, differenceAt(e, i), derivativeWeights[size_t(i)]);
            add(gyLow, gyHigh, cv::v_load(d + e), smoothingWeights[size_t(0)]);
            for (int i = 1; i <= SmoothingRadius; ++i)
                add(gyLow, gyHigh, sumAt(e, i), smoothingWeights[size_t(i)]);
            // Packing saturates to 16 bits, as saturate_cast does in the scalar finish: a sum of
            // 163200 is stored as 32767.
            finish(cv::v_pack(gxLow, gxHigh), cv::v_pack(gyLow, gyHigh), out, e);
        }
    }
#endif
    for (; e < count; ++e) {
        int gx = delta;
        for (int i = 1; i <= DerivativeRadius; ++i)
            gx += derivative.weights[size_t(i)] * (s[e + i * channels] - s[e - i * channels]);
        int gy = delta + smoothing.weights[0] * d[e];
        for (int i = 1; i <= SmoothingRadius; ++i)
            gy += smoothing.weights[size_t(i)] * (d[e + i * channels] + d[e - i * channels]);
        finish(gx, gy, out, e);
    }
}

// One tile, with the kernels' radii and the width of the sums fixed.
template <int SmoothingRadius, int DerivativeRadius, bool Wide>
void deriveTileWith(const cv::Mat& source, const FoldedKernel& smoothing,
                    const FoldedKernel& derivative, int delta, const cv::Rect& tile,
                    const GradientImages& images)
{
    const int radius = std::max(SmoothingRadius, DerivativeRadius);
    const int first = tile.x - radius;  // the first column the pass along y covers
    const int end = tile.x + tile.width + radius;
    // The pass along y covers only columns that exist in the source; the margin beyond the
    // picture's edges is filled from its results afterwards.
    const int inFirst = std::max(first, 0);
    const int inEnd = std::min(end, source.cols);
    const size_t span = static_cast<size_t>((end - first) * channels);
    std::vector<short> smoothed(span), derived(span);
    std::vector<const uchar*> rows(static_cast<size_t>(2 * radius + 1));
    // Columns beyond the picture's edges repeat those they reflect.
    std::vector<std::pair<int, int>> reflections;
    // Worked out once, as it is the same for every row of the tile. With tile.x = 0, radius 1 and
    // at least two columns, column -1 reflects column 1: `to` is 0 and `from` is (1 + 1) * 3 = 6.
    for (int column = first; column < end; ++column)
        if (column < 0 || column >= source.cols)
            reflections.emplace_back(
                (column - first) * channels,
                (cv::borderInterpolate(column, source.cols, cv::BORDER_REFLECT_101) - first) *
                    channels);

    for (int y = tile.y; y < tile.y + tile.height; ++y) {
        gatherRows(source, y, radius, rows);
        const size_t inOffset = static_cast<size_t>((inFirst - first) * channels);
        passAlongY<SmoothingRadius, DerivativeRadius>(rows, smoothing, derivative,
                                                      inFirst * channels, inEnd * channels,
                                                      smoothed.data() + inOffset,
                                                      derived.data() + inOffset);
        // Must come between the two passes: it copies what the first has just written for this
        // row, and the second reads the margins. Reflecting the results equals reflecting the
        // source, since the pass along y treats each column alone.
        for (const auto& [to, from] : reflections) {
            std::copy_n(smoothed.begin() + from, channels, smoothed.begin() + to);
            std::copy_n(derived.begin() + from, channels, derived.begin() + to);
        }
        const int x = tile.x * channels;
        const OutputRow out{images.dx.ptr<short>(y) + x, images.dy.ptr<short>(y) + x,
                            images.absDx.ptr<uchar>(y) + x, images.absDy.ptr<uchar>(y) + x,
                            images.result.ptr<uchar>(y) + x};
        passAlongX<SmoothingRadius, DerivativeRadius, Wide>(
            smoothed.data(), derived.data(), smoothing, derivative, delta, radius,
            tile.width * channels, out);
    }
}

}  // namespace

// Convolves the binomial with [-1 0 1]. For aperture 5, 1 2 1 becomes -1 -2 0 2 1; for aperture 1
// the clamp to one tap leaves -1 0 1.
DerivativeKernels sobelKernels(int aperture)
{
    const std::vector<int> across = binomial(std::max(aperture - 2, 1));
    std::vector<int> derivative(across.size() + 2, 0);
    for (size_t i = 0; i < across.size(); ++i) {
        derivative[i] -= across[i];
        derivative[i + 2] += across[i];
    }
    return {derivative, binomial(aperture)};
}

DerivativeKernels scharrKernels()
{
    return {{-1, 0, 1}, {3, 10, 3}};
}

// The line buffers are local to the call and writes stay inside `tile`, so calls on disjoint tiles
// share only what they read.
void deriveTile(const cv::Mat& source, const DerivativeKernels& kernels, int delta,
                const cv::Rect& tile, const GradientImages& images)
{
    const FoldedKernel derivative(kernels.derivative);
    const FoldedKernel smoothing(kernels.smoothing);
    // The passes along y stay in 16 bits; along x only where the sums do.
    CV_Assert(255 * smoothing.sum() <= SHRT_MAX && 255 * derivative.absoluteSum() <= SHRT_MAX);
    // The greatest magnitude either gradient can reach before delta. Sobel's aperture 5 gives 255
    // * 16 * 3 = 12240, which fits 16 bits; aperture 7 gives 255 * 64 * 10 = 163200, which needs
    // the wide sums.
    const int largest = 255 * smoothing.sum() * (derivative.absoluteSum() / 2);
    const bool wide = largest + std::abs(delta) > SHRT_MAX;
    const auto radii = std::make_pair(smoothing.radius(), derivative.radius());
    const auto run = [&](auto deriveWith) {
        deriveWith(source, smoothing, derivative, delta, tile, images);
    };
    // The pairs are smoothing radius, then derivative radius; Scharr shares (1, 1) with Sobel's
    // aperture 3. Any other combination raises an error, including a small kernel whose delta is
    // large enough to make it wide, so a new kernel size needs its own branch here.
    if (radii == std::make_pair(0, 1) && !wide)
        run(deriveTileWith<0, 1, false>);
    else if (radii == std::make_pair(1, 1) && !wide)
        run(deriveTileWith<1, 1, false>);
    else if (radii == std::make_pair(2, 2) && !wide)
        run(deriveTileWith<2, 2, false>);
    else if (radii == std::make_pair(3, 3) && wide)
        run(deriveTileWith<3, 3, true>);
    else
        CV_Error(cv::Error::StsNotImplemented, "no pass for these kernels");
}
