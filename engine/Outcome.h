#pragma once

// How a split or a join ends: one outcome, as data. The engine decides it;
// whoever runs the work shows its box.

#include <optional>
#include <string>

#include "platform/BoxStyle.h"
#include "platform/ProgressSink.h"
#include "platform/Status.h"

namespace fettafile {

class Outcome {
public:
    enum class Kind {
        Done,      // every part written or copied
        Declined,  // the user answered No: no box
        Stopped,   // the user stopped it while it worked: no box
        Refused,   // a box of its own (prompt, style, title)
        Failed,    // an operation failed: the "Errore #" box
    };

    static Outcome Done() { return Outcome(Kind::Done); }
    static Outcome Declined() { return Outcome(Kind::Declined); }
    static Outcome Stopped() { return Outcome(Kind::Stopped); }
    static Outcome Refused(std::string prompt, MbStyle style,
                           std::optional<std::string> title = std::nullopt) {
        return Outcome(Kind::Refused, std::move(prompt), style, std::move(title), {});
    }
    // A refusal of our own, beyond the boxes the program always had: an
    // exclamation mark and the application's title.
    static Outcome Refused(std::string prompt) {
        return Refused(std::move(prompt), MbStyle::Ok | MbStyle::IconExclamation);
    }
    // about: what the failing operation was working on ("file 'x.001'",
    // "copiando 'x.bin' in 'x.001'"), empty when nothing in particular.
    static Outcome Failed(Status status, std::string about = {}) {
        Outcome outcome(Kind::Failed, {}, MbStyle::Ok, std::nullopt, std::move(status));
        outcome.about_ = std::move(about);
        return outcome;
    }

    Kind kind() const { return kind_; }
    bool IsDone() const { return kind_ == Kind::Done; }

    // A refusal's box: its text, style and title (none: the application's).
    const std::string& prompt() const { return prompt_; }
    MbStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    // A failure's status, shown as the "Errore #" box, and what it was about.
    const Status& status() const { return status_; }
    const std::string& about() const { return about_; }

private:
    explicit Outcome(Kind kind) : kind_(kind) {}
    Outcome(Kind kind, std::string prompt, MbStyle style, std::optional<std::string> title,
            Status status)
        : kind_(kind),
          prompt_(std::move(prompt)),
          style_(style),
          title_(std::move(title)),
          status_(std::move(status)) {}

    Kind kind_;
    std::string prompt_;
    MbStyle style_ = MbStyle::Ok;
    std::optional<std::string> title_;
    Status status_;
    std::string about_;
};

// What a failure is about, as Outcome::Failed takes it: one file, or a copy
// from one to another.
inline std::string AboutFile(const std::string& path) {
    return "file '" + path + "'";
}
inline std::string AboutCopy(const std::string& from, const std::string& to) {
    return "copiando '" + from + "' in '" + to + "'";
}

// Ends the procedure with the "Errore #" box when a platform operation fails.
#define FETTAFILE_TRY(expr)                                          \
    do {                                                             \
        if (::fettafile::Status status_ = (expr); !status_) {        \
            return ::fettafile::Outcome::Failed(std::move(status_)); \
        }                                                            \
    } while (false)

// The same, for an operation on the file or files that about names.
#define FETTAFILE_TRY_ON(expr, about)                                         \
    do {                                                                      \
        if (::fettafile::Status status_ = (expr); !status_) {                 \
            return ::fettafile::Outcome::Failed(std::move(status_), (about)); \
        }                                                                     \
    } while (false)

// Ends the procedure with the outcome of a step that did not get done.
#define FETTAFILE_STEP(expr)                                            \
    do {                                                                \
        if (::fettafile::Outcome outcome_ = (expr); !outcome_.IsDone()) \
            return outcome_;                                            \
    } while (false)

// Ends the procedure, stopped, when the user has asked it to stop.
#define FETTAFILE_STOP_POINT(stop)                  \
    do {                                            \
        if ((stop).StopRequested())                 \
            return ::fettafile::Outcome::Stopped(); \
    } while (false)

// The status of the exception being handled, for a catch block: "Memoria
// esaurita" when memory ran out, "Errore interno" for any other.
Status CaughtStatus() noexcept;

}  // namespace fettafile
