#pragma once

// A decoded picture shared between the capture thread, the battle, the
// web-service client and the album cache: one OpenCV matrix, 8-bit blue,
// green, red, or with alpha when decoded unchanged from a file that has it.
// Always made and passed as a shared pointer; never changed once shared.

#include <opencv2/core/mat.hpp>

#include <glm/vec2.hpp>

namespace kren::render {

class Image {
public:
    explicit Image(cv::Mat picture)
        : m_picture(std::move(picture))
    {
    }

    const cv::Mat& picture() const { return m_picture; }
    // (width, height) = (columns, rows).
    glm::ivec2 getSize() const { return { m_picture.cols, m_picture.rows }; }

private:
    cv::Mat m_picture;
};

} // namespace kren::render
