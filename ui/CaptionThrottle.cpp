/*
 * Keeps the newest caption in text_ and uses inBurst_ and lastShown_ to show it now or leave it
 * pending. A new caption replaces a pending one, which then never appears.
 */
#include "ui/CaptionThrottle.h"

#include <utility>

namespace fettafile {

CaptionThrottle::CaptionThrottle(ShowFunction show, NowFunction now)
    : show_(std::move(show)), now_(std::move(now)) {}

bool CaptionThrottle::Offer(const std::string& text) {
    text_ = text;
    pending_ = true;
    if (interval_ <= Clock::duration::zero()) {
        Show(lastShown_);
        return true;
    }
    const Clock::time_point now = now_();
    // With an interval of 33 ms and a caption shown at 0, one offered at 20 waits and one at 40 is
    // shown.
    if (inBurst_ && now - lastShown_ < interval_)
        return false;
    Show(now);
    return true;
}

bool CaptionThrottle::Flush() {
    inBurst_ = false;
    if (!pending_)
        return false;
    Show(lastShown_);
    // Show has just set the flag again, so it is cleared a second time to end the burst.
    inBurst_ = false;
    return true;
}

bool CaptionThrottle::ShowPending() {
    if (!pending_)
        return false;
    Show(now_());
    return true;
}

CaptionThrottle::Clock::duration CaptionThrottle::UntilDue() const {
    if (!inBurst_)
        return Clock::duration::zero();
    const Clock::duration left = interval_ - (now_() - lastShown_);
    return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

void CaptionThrottle::Show(Clock::time_point now) {
    // The state is settled before show_ runs, so a callback that asks sees nothing pending.
    pending_ = false;
    inBurst_ = true;
    lastShown_ = now;
    show_(text_);
}

}  // namespace fettafile
