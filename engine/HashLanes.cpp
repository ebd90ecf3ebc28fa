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

HashLanes::HashLanes(int lanes, int buffers, std::size_t bufferBytes, bool pair)
    : bufferBytes_(bufferBytes), holds_(static_cast<std::size_t>(buffers), 0) {
    if (pair && lanes == 2) {
        pair_ = std::make_unique<Sha256Pair>();
        paired_ = pair_->Interleaved();
        if (!paired_)
            pair_.reset();
    }
    for (int i = 0; i < buffers; ++i) {
        // Not filled with zeros: the caller fills what it hands over.
        ring_.emplace_back(new char[bufferBytes]);
    }
    for (int i = 0; i < lanes; ++i)
        lanes_.push_back(std::make_unique<LaneState>());
    try {
        for (int i = 0; i < lanes; ++i) {
            if (Server(i) == i)
                threads_.emplace_back([this, i] { Run(i); });
        }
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
    // Paired lanes take the bytes they share as one item.
    if (paired_ && (lanes & (Lane(0) | Lane(1))) == (Lane(0) | Lane(1))) {
        {
            std::lock_guard lock(mutex_);
            ++holds_[static_cast<std::size_t>(index)];
        }
        Push(0, Item{index, length, {}, false, Lane(0) | Lane(1)});
        lanes &= ~(Lane(0) | Lane(1));
    }
    for (int lane = 0; lane < static_cast<int>(lanes_.size()); ++lane) {
        if (lanes & Lane(lane)) {
            {
                std::lock_guard lock(mutex_);
                ++holds_[static_cast<std::size_t>(index)];
            }
            Push(lane, Item{index, length, {}, false, Lane(lane)});
        }
    }
}

void HashLanes::Drop(const char* buffer) {
    std::lock_guard lock(mutex_);
    --holds_[static_cast<std::size_t>(IndexOf(buffer))];
}

void HashLanes::Add(int lane, std::string_view bytes) {
    Push(lane, Item{-1, 0, std::string(bytes), false, Lane(lane)});
}

void HashLanes::Cut(int lane) {
    Push(lane, Item{-1, 0, {}, true, Lane(lane)});
}

void HashLanes::Push(int index, Item item) {
    const int server = Server(index);
    LaneState& lane = *lanes_[static_cast<std::size_t>(server)];
    if (static_cast<std::size_t>(server) >= threads_.size()) {
        Hash(item);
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

void HashLanes::Hash(const Item& item) {
    // The lowest lane of the item: its only one, or lane 0 of a pair.
    int index = 0;
    while (!(item.lanes & Lane(index)))
        ++index;
    const bool both = item.lanes == (Lane(0) | Lane(1));
    LaneState& lane = *lanes_[static_cast<std::size_t>(index)];
    const bool paired = paired_ && index < 2;
    const char* data =
        item.buffer >= 0 ? ring_[static_cast<std::size_t>(item.buffer)].get() : item.bytes.data();
    const std::size_t length = item.buffer >= 0 ? item.length : item.bytes.size();
    if (item.cut) {
        std::string digest = Sha256::Hex(paired ? pair_->Finish(index) : lane.hash.Finish());
        std::lock_guard lock(mutex_);
        lane.digests.push_back(std::move(digest));
    } else if (paired && both) {
        pair_->UpdateBoth(data, length);
    } else if (paired) {
        pair_->Update(index, data, length);
    } else {
        lane.hash.Update(data, length);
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
                Hash(item);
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
    const LaneState& server = *lanes_[static_cast<std::size_t>(Server(index))];
    std::unique_lock lock(mutex_);
    while (wait && (!server.queue.empty() || server.busy)) {
        callerWaits_ = true;
        progress_.wait(lock);
        callerWaits_ = false;
    }
    if (server.error)
        std::rethrow_exception(server.error);
    if (from >= lane.digests.size())
        return {};
    return {lane.digests.begin() + static_cast<std::ptrdiff_t>(from), lane.digests.end()};
}

}  // namespace fettafile
