// A recording audio device for the sound manager's tests: plays never end by
// themselves; the test ends them and delivers their notices.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"

// play() records an entry and marks its channel busy; end() frees the channel and queues a notice;
// deliver() then calls the onComplete handlers. A test can therefore look at the state between the
// end of a sound and its notice.
struct FakeAudio : eng::Audio {
    struct Play {
        eng::PlayHandle handle;
        std::string file;
        eng::PlayOptions options;
        bool ended = false;
    };
    std::vector<std::string> loaded;
    // File names for which load() gives an invalid id; filled by the test.
    std::set<std::string> missing;
    // Holds indexes, not pointers, because plays moves its entries as it grows.
    std::map<int, size_t> busy;  // channel -> index in plays
    std::vector<Play> plays;
    std::vector<std::pair<size_t, bool>> notices;  // queued, delivered by deliver()
    int reserved = 0;
    // Indexed by channel number from 1 to 32; slot 0 only pads.
    float volumes[33] = {};
    uint64_t next = 1;

    FakeAudio() { std::fill(std::begin(volumes), std::end(volumes), 1.0f); }

    eng::SoundId load(const std::string& path) override {
        // Keeps what follows the last slash. Without a slash, npos + 1 wraps to 0 and the whole
        // path is the name.
        std::string name = path.substr(path.rfind('/') + 1);
        // Missing files are listed too, so an id is always its file's index: with the second of
        // three missing, the ids are 0, none and 2.
        loaded.push_back(name);
        if (missing.count(name)) return {};
        return eng::SoundId{static_cast<int>(loaded.size() - 1)};
    }
    double lengthMs(eng::SoundId) const override { return 500; }
    int channelCount() const override { return 32; }
    void reserveChannels(int n) override { reserved = n; }
    int findFreeChannel() const override {
        // Automatic choice skips the reserved channels: with 4 reserved it starts at 5. The result
        // 0 means that all are busy, which play() then refuses.
        for (int c = reserved + 1; c <= 32; ++c)
            if (!busy.count(c)) return c;
        return 0;
    }
    bool isPlaying(int channel) const override { return busy.count(channel) != 0; }
    eng::PlayHandle play(eng::SoundId sound, const eng::PlayOptions& o) override {
        if (!sound.valid()) return {};
        int ch = o.channel ? o.channel : findFreeChannel();
        if (ch < 1 || ch > 32) return {};
        // A sound still on the channel is cut off first, and its notice says it did not complete.
        stop(ch);
        plays.push_back({eng::PlayHandle{next++}, loaded[static_cast<size_t>(sound.index)], o, false});
        // Stores the channel really used in place of 0, so that the notice can name it.
        plays.back().options.channel = ch;
        busy[ch] = plays.size() - 1;
        return plays.back().handle;
    }
    void end(int channel, bool completed) {
        auto it = busy.find(channel);
        // An idle channel queues nothing, so a play never gets two notices.
        if (it == busy.end()) return;
        plays[it->second].ended = true;
        notices.push_back({it->second, completed});
        busy.erase(it);
    }
    void stop(int channel) override {
        if (channel == 0) {
            for (int c = 1; c <= 32; ++c) end(c, false);
            return;
        }
        end(channel, false);
    }
    void setVolume(int channel, float v) override { volumes[channel] = std::clamp(v, 0.0f, 1.0f); }
    float volume(int channel) const override { return volumes[channel]; }

    // Delivers the queued end notices, as the next frame would.
    void deliver() {
        // The queue is taken out before any handler runs, so notices caused by a handler wait for
        // the next deliver().
        auto pending = std::move(notices);
        notices.clear();
        for (auto [i, completed] : pending) {
            auto& p = plays[i];
            if (p.options.onComplete) p.options.onComplete({p.handle, p.options.channel, completed});
        }
    }
    // The pointer holds only until the next play(), which may move the entries.
    const Play* last() const { return plays.empty() ? nullptr : &plays.back(); }
};
