#include "engine/HashLanes.h"

#include <deque>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/Sha256.h"

namespace fettafile {

struct HashLanes::LaneState {
    std::condition_variable work;  // the lane waits on it for items
    std::deque<Item> queue;
    bool busy = false;  // an item taken from the queue is being hashed
    Sha256 hash;
    std::vector<std::string> digests;
    // What went wrong while hashing (memory the library could not have),
    // for the caller to meet; the lane then only takes what it is given.
    std::exception_ptr error;
};

HashLanes::HashLanes(int lanes, int buffers, std::size_t bufferBytes)
    : bufferBytes_(bufferBytes), holds_(static_cast<std::size_t>(buffers), 0) {
    for (int i = 0; i < buffers; ++i) {
        // Not filled with zeros: the caller fills what it hands over.
        ring_.emplace_back(new char[bufferBytes]);
    }
    for (int i = 0; i < lanes; ++i)
        lanes_.push_back(std::make_unique<LaneState>());
    try {
        for (int i = 0; i < lanes; ++i)
            threads_.emplace_back([this, i] { Run(i); });
    } catch (const std::system_error&) {
        // No thread to be had: the lanes without one hash on the caller's
        // thread (Push).
    }
}

HashLanes::~HashLanes() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (auto& lane : lanes_)
        lane->work.notify_one();
    for (std::thread& thread : threads_)
        thread.join();
}

int HashLanes::IndexOf(const char* buffer) const {
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        if (ring_[i].get() == buffer)
            return static_cast<int>(i);
    }
    return -1;
}

char* HashLanes::Take() {
    std::unique_lock lock(mutex_);
    for (;;) {
        for (std::size_t i = 0; i < ring_.size(); ++i) {
            if (holds_[i] == 0) {
                holds_[i] = 1;  // the caller's
                return ring_[i].get();
            }
        }
        callerWaits_ = true;
        progress_.wait(lock);
        callerWaits_ = false;
    }
}

void HashLanes::Hand(const char* buffer, std::size_t length, Lanes lanes) {
    const int index = IndexOf(buffer);
    for (int lane = 0; lane < static_cast<int>(lanes_.size()); ++lane) {
        if (lanes & Lane(lane)) {
            {
                std::lock_guard lock(mutex_);
                ++holds_[static_cast<std::size_t>(index)];
            }
            Push(lane, Item{index, length, {}, false});
        }
    }
}

void HashLanes::Drop(const char* buffer) {
    std::lock_guard lock(mutex_);
    --holds_[static_cast<std::size_t>(IndexOf(buffer))];
}

void HashLanes::Add(int lane, std::string_view bytes) {
    Push(lane, Item{-1, 0, std::string(bytes), false});
}

void HashLanes::Cut(int lane) {
    Push(lane, Item{-1, 0, {}, true});
}

void HashLanes::Push(int index, Item item) {
    LaneState& lane = *lanes_[static_cast<std::size_t>(index)];
    if (static_cast<std::size_t>(index) >= threads_.size()) {
        Hash(lane, item);
        if (item.buffer >= 0)
            Drop(ring_[static_cast<std::size_t>(item.buffer)].get());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        lane.queue.push_back(std::move(item));
    }
    lane.work.notify_one();
}

void HashLanes::Hash(LaneState& lane, const Item& item) {
    if (item.buffer >= 0) {
        lane.hash.Update(ring_[static_cast<std::size_t>(item.buffer)].get(), item.length);
    } else if (item.cut) {
        std::string digest = Sha256::Hex(lane.hash.Finish());
        std::lock_guard lock(mutex_);
        lane.digests.push_back(std::move(digest));
    } else {
        lane.hash.Update(item.bytes);
    }
}

void HashLanes::Run(int index) {
    LaneState& lane = *lanes_[static_cast<std::size_t>(index)];
    std::unique_lock lock(mutex_);
    for (;;) {
        lane.work.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
        if (stopping_)
            return;
        Item item = std::move(lane.queue.front());
        lane.queue.pop_front();
        lane.busy = true;
        const bool failed = lane.error != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                Hash(lane, item);
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error)
            lane.error = error;
        lane.busy = false;
        if (item.buffer >= 0)
            --holds_[static_cast<std::size_t>(item.buffer)];
        if (callerWaits_)
            progress_.notify_one();
    }
}

std::vector<std::string> HashLanes::Digests(int index, bool wait, std::size_t from) {
    LaneState& lane = *lanes_[static_cast<std::size_t>(index)];
    std::unique_lock lock(mutex_);
    while (wait && (!lane.queue.empty() || lane.busy)) {
        callerWaits_ = true;
        progress_.wait(lock);
        callerWaits_ = false;
    }
    if (lane.error)
        std::rethrow_exception(lane.error);
    if (from >= lane.digests.size())
        return {};
    return {lane.digests.begin() + static_cast<std::ptrdiff_t>(from), lane.digests.end()};
}

}  // namespace fettafile
