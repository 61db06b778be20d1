#pragma once

// The audio endpoint layer: what the sound output asks of the system. A
// default render device with a mix format and a period; shared-mode render
// streams on it, each with a buffer of frames the device plays from, a buffer
// event when it runs low, a padding query and buffer acquire/release; and a
// notice when the default device changes. Back ends: ALSA (one PCM, a device
// thread sums the streams), null (keeps time, plays nothing) and memory (tests
// play it frame by frame and read back what arrived).

#include "platform/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk::platform {

class AudioEventSet;

// Told when the default render device changes; called on a back-end thread.
class IAudioNotification {
public:
    virtual void onDefaultDeviceChanged(const std::string& deviceId) = 0;
    virtual ~IAudioNotification() = default;
};

// Why an acquire answered null, with the system's code and name for it.
enum class AcquireFailure {
    None,
    BufferTooLarge, // more frames than the free room
    OutOfOrder, // the last acquire was not released yet
    InvalidSize, // a negative frame count
    DeviceInvalidated, // the device the stream was opened on is gone
};
std::uint32_t acquireFailureCode(AcquireFailure failure);
const char* acquireFailureName(AcquireFailure failure);

// One shared-mode render stream. Calls come from the output's threads, one at a
// time per stream (the output serialises them).
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    // Frames the stream's buffer holds.
    virtual int bufferFrames() const = 0;
    // Frames of silence a new stream starts with, and a resumed one plays
    // before what is written next: the stream's latency, at most its buffer.
    virtual int latencyFrames() const { return bufferFrames(); }
    // Frames written and not played yet.
    virtual int padding() const = 0;
    // Room for frames to be written, or null (acquireFailure says why).
    virtual std::uint8_t* acquire(int frames) = 0;
    // Why the last acquire answered null; None after one that succeeded.
    virtual AcquireFailure acquireFailure() const { return AcquireFailure::None; }
    // Commits the frames of the last acquire; silent commits zeros instead.
    virtual void release(int frames, bool silent) = 0;
    // Sets bit index of events at the end of a played period after which the
    // buffer holds less than a period: time to refill it.
    virtual void setEvent(AudioEventSet* events, int index) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual const std::string& deviceId() const = 0;
    // From now on the stream keeps its buffer full of silence by itself and
    // sets no buffer event, so a writer with nothing to play is not woken
    // every period; what it has already written still plays first. False when
    // the back end cannot (the writer then goes on releasing silence).
    virtual bool holdSilence() { return false; }
    // Ends holdSilence: the buffer holds the latency's frames of silence, and the end of the
    // next played period sets the buffer event again.
    virtual void resume() { }
};

class IAudioEndpoint {
public:
    virtual ~IAudioEndpoint() = default;
    // The id of the current default render device; empty when there is none.
    virtual std::string defaultDeviceId() = 0;
    // The device's mix format; false without a device.
    virtual bool mixFormat(AudioFormat& out) = 0;
    // The closest format the device takes in shared mode: true when format is
    // taken as it is; false with closest set (or left empty, channels 0) otherwise.
    virtual bool isFormatSupported(const AudioFormat& format, AudioFormat& closest) = 0;
    // The device period in frames.
    virtual int periodFrames() = 0;
    // A stopped stream on the default device, or empty.
    virtual std::unique_ptr<IAudioStream> openStream(const AudioFormat& format) = 0;
    // The endpoint keeps the pointer until unregister; the notice must outlive it.
    virtual void registerNotification(IAudioNotification* notice) = 0;
    virtual void unregisterNotification(IAudioNotification* notice) = 0;
};

} // namespace vk::platform
