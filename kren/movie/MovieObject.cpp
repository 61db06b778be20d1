#include "kren/movie/MovieObject.h"

#include <vkmedia/IMovieClip.h>

namespace kren::movie {

MovieObject::MovieObject(vk::movie::IMovieClip* clip, bool autoPlay)
    : m_clip(clip)
    , m_autoPlay(autoPlay)
{
}

void MovieObject::update()
{
    if (m_clip == nullptr) {
        m_state = finished;
        return;
    }
    switch (m_state) {
    case opening:
        if (m_clip->isReady()) {
            m_state = ready;
            if (m_autoPlay) {
                m_clip->play();
                m_state = playing;
            }
        }
        break;
    case ready:
        if (m_autoPlay) {
            m_clip->play();
            m_state = playing;
        }
        break;
    case stopping:
        if (m_clip->isPaused()) {
            m_state = finished;
        }
        break;
    case playing:
    case finished:
        break;
    }
    if (m_clip->isDone()) {
        m_state = finished;
    }
}

void MovieObject::stop()
{
    if (m_state == playing && m_clip != nullptr) {
        m_clip->stop();
        m_state = stopping;
    } else if (m_state == opening || m_state == ready) {
        // Nothing plays, so nothing is waited for: left here, the movie would hold the player in
        // its stopping state for ever.
        m_state = finished;
    }
}

} // namespace kren::movie
