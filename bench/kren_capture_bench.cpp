// The capture thread's per-frame work on a 320 x 240 frame: each picture filter and a stamp on one
// face, beside a plain 3 x 3 Gaussian blur of the same frame (the baseline: what touching every pixel
// once costs). The whole frame cycle runs once a second beside the 3D table, so the heaviest filter
// (the zoom blur, 40 samples a pixel) should stay below 50 ms, a twentieth of the period.

#include "kren/capture/Filter.h"
#include "kren/capture/PictureFilters.h"
#include "kren/capture/Stamps.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class OneFace : public kren::capture::FaceSource {
public:
    const std::vector<cv::Rect>& faces() const override { return m_faces; }

private:
    std::vector<cv::Rect> m_faces { cv::Rect(130, 80, 60, 60) };
};

cv::Mat frame()
{
    cv::Mat picture(240, 320, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(picture, picture, cv::Size(9, 9), 3.0);
    return picture;
}

void baselineBlur(benchmark::State& state)
{
    const cv::Mat input = frame();
    cv::Mat output;
    for (auto _ : state) {
        cv::GaussianBlur(input, output, cv::Size(3, 3), 0.7);
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(baselineBlur)->Unit(benchmark::kMillisecond);

template<typename Make> void runFilter(benchmark::State& state, Make make)
{
    OneFace faces;
    std::unique_ptr<kren::capture::Filter> filter = make(faces);
    const cv::Mat input = frame();
    cv::Mat output;
    for (auto _ : state) {
        filter->apply(output, input);
        benchmark::DoNotOptimize(output.data);
    }
}

void comic(benchmark::State& state)
{
    runFilter(
        state, [](const OneFace& faces) { return std::make_unique<kren::capture::ComicFilter>(faces); });
}
void anim(benchmark::State& state)
{
    runFilter(state, [](const OneFace& faces) { return std::make_unique<kren::capture::AnimFilter>(faces); });
}
void pencil(benchmark::State& state)
{
    runFilter(state, [](const OneFace& faces) {
        auto filter = std::make_unique<kren::capture::PencilFilter>(faces);
        filter->setAperture(1);
        return filter;
    });
}
void zoom(benchmark::State& state)
{
    runFilter(state, [](const OneFace& faces) {
        auto filter = std::make_unique<kren::capture::ZoomFilter>(faces);
        filter->setMasks({ 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 });
        filter->setSpread(0.1F, 1.0F, 1.0F);
        return filter;
    });
}
void stamps(benchmark::State& state)
{
    OneFace faces;
    auto all = kren::capture::createStamps(faces);
    const cv::Mat input = frame();
    cv::Mat output;
    for (auto _ : state) {
        for (const auto& stamp : all)
            stamp->apply(output, input);
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(comic)->Unit(benchmark::kMillisecond);
BENCHMARK(anim)->Unit(benchmark::kMillisecond);
BENCHMARK(pencil)->Unit(benchmark::kMillisecond);
BENCHMARK(zoom)->Unit(benchmark::kMillisecond);
BENCHMARK(stamps)->Unit(benchmark::kMillisecond);

} // namespace
