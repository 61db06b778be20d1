#pragma once

// The byte sources a video clip reads a movie from: through the caller's
// data callbacks, or from a byte vector in memory. Used by one video clip at
// a time (loading on the caller's thread, then the decode thread); no locks.

#include "movie/LoadMovieOption.h"
#include "theora/TheoraDataSource.h"
#include "vkmedia/MovieDataCallbacks.h"

#include <memory>
#include <string>

namespace vk::movie {

class MovieDataSource : public theora::TheoraDataSource {
public:
    // Kind Callbacks: reads option.path through callbacks; kind Memory: reads
    // option.data. Null for any other kind (or Memory without data).
    static std::unique_ptr<MovieDataSource> createMovieDataSource(
        const LoadMovieOption& option, std::shared_ptr<const MovieDataCallbacks> callbacks);

    explicit MovieDataSource(std::string name);
    std::string repr() override { return m_name; }

private:
    std::string m_name;
};

} // namespace vk::movie
