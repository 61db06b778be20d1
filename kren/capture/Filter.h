#pragma once

// Base of the capture's picture filters and stamps: one operation that turns
// an 8-bit blue-green-red picture into another of the same size. A filter
// reads the faces its owner found last (the stamps follow them, the zoom
// blur aims at the first), through the owner's FaceSource.
//
// Threads: the capture thread only; a filter keeps state between frames.

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace kren::capture {

// The faces of the last detection that found any (empty before the first).
class FaceSource {
public:
    virtual ~FaceSource() = default;
    virtual const std::vector<cv::Rect>& faces() const = 0;
};

class Filter {
public:
    explicit Filter(const FaceSource& owner)
        : m_owner(owner)
    {
    }
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // Writes the filtered `input` into `output` and answers it. `output` may
    // share pixels with `input` afterwards; neither is changed in place.
    virtual cv::Mat& apply(cv::Mat& output, const cv::Mat& input) = 0;

protected:
    const std::vector<cv::Rect>& faces() const { return m_owner.faces(); }

private:
    const FaceSource& m_owner; // the capture that owns this filter and outlives it
};

} // namespace kren::capture
