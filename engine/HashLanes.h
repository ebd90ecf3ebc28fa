#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Sha256Pair.h"

namespace fettafile {

// SHA-256 digests made on threads of their own, one for each lane, while the
// caller goes on reading and writing: the hashing stays off the copy's path,
// so a split or join with hashes takes the time of its reads, writes and
// flushes rather than of those and the hashing one after the other.
//
// The caller takes a buffer from a small ring (Take), fills it, hands its
// bytes to the lanes that hash them (Hand) and may go on reading them (to
// write them); it gives up its own hold with Drop. A buffer is taken again
// once every lane has hashed it and the caller has dropped it. Each lane
// hashes what it is given in the order given; Cut ends one of its digests.
//
// Where no thread can be had, a lane hashes on the caller's thread as the
// bytes are handed over.
class HashLanes {
public:
    using Lanes = unsigned;  // a set of lanes, lane i as bit i
    static constexpr Lanes Lane(int lane) { return 1u << lane; }

    // lanes: how many (at most 8); buffers: how many in the ring, each of
    // bufferBytes. With pair, two lanes that take mostly the same bytes
    // (a split's part and whole digests) share one thread, where the
    // processor hashes two digests at once for little more than one
    // (Sha256Pair); elsewhere each has its own.
    HashLanes(int lanes, int buffers, std::size_t bufferBytes, bool pair = false);
    // Stops the lanes at once: what is left unhashed is dropped.
    ~HashLanes();
    HashLanes(const HashLanes&) = delete;
    HashLanes& operator=(const HashLanes&) = delete;

    std::size_t BufferBytes() const { return bufferBytes_; }
    // Whether lanes 0 and 1 share a thread, hashed two at once.
    bool Paired() const { return paired_; }
    // A free buffer of the ring, of BufferBytes(), waiting for one if need
    // be; the caller fills it.
    char* Take();
    // Hands the buffer's first `length` bytes to the lanes; the caller still
    // holds the buffer.
    void Hand(const char* buffer, std::size_t length, Lanes lanes);
    // The caller's hold ends: the buffer is free once the lanes are done.
    void Drop(const char* buffer);
    // Bytes the lane hashes after what it was handed so far (a copy is
    // kept: for a few bytes, such as a part's header).
    void Add(int lane, std::string_view bytes);
    // Ends the lane's current digest.
    void Cut(int lane);

    // The digests the lane has ended so far, in lower-case hexadecimal,
    // from the one numbered `from` (0 for the first); with wait, once the
    // lane has hashed everything handed to it. What went wrong on the lane's
    // thread (std::bad_alloc) is thrown here.
    std::vector<std::string> Digests(int lane, bool wait, std::size_t from = 0);

private:
    struct Item {
        int buffer = -1;  // an index in the ring, or -1
        std::size_t length = 0;
        std::string bytes;  // the bytes of Add, when buffer is -1
        bool cut = false;
        Lanes lanes = 0;  // the lanes it is for
    };
    struct LaneState;

    void Push(int lane, Item item);
    void Run(int lane);
    // Hashes one item; called without the lock.
    void Hash(const Item& item);
    // The lane whose queue and thread serve a lane.
    int Server(int lane) const { return paired_ && lane == 1 ? 0 : lane; }
    int IndexOf(const char* buffer) const;

    std::size_t bufferBytes_;
    std::vector<std::unique_ptr<char[]>> ring_;
    std::vector<std::unique_ptr<LaneState>> lanes_;
    std::vector<std::thread> threads_;
    bool paired_ = false;
    std::unique_ptr<Sha256Pair> pair_;  // lanes 0 and 1, when paired

    std::mutex mutex_;
    // The caller waits on it (for a free buffer, or for a lane to be done),
    // and is woken only then: each wake-up costs both sides time.
    std::condition_variable progress_;
    bool callerWaits_ = false;
    std::vector<int> holds_;  // of each buffer: the caller, and each lane still to hash it
    bool stopping_ = false;
};

}  // namespace fettafile
