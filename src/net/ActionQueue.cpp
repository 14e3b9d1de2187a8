#include "net/ActionQueue.h"

#include "net/Wire.h"

namespace {

bool IsMove(int action) {
    return action == 1 || action == -1;
}

// The moves among the messages of a text, in order: each message is one
// line, read as ParseActionMessage reads it.
class Moves {
public:
    explicit Moves(const std::string& text) : _text(text) {}

    // The next move, or 0 when the text holds no more.
    int Next() {
        while (_at < _text.size()) {
            const std::size_t end = _text.find('\n', _at);
            const std::size_t next = end == std::string::npos ? _text.size() : end + 1;
            const int action = ParseActionMessage(_text.substr(_at, next - _at));
            _at = next;
            if (IsMove(action)) return action;
        }
        return 0;
    }

private:
    const std::string& _text;
    std::size_t _at = 0;
};

}  // namespace

int ActionQueue::Take(const std::string& text) {
    Moves moves(text);
    if (_kept != 0) {
        // The kept move is older than anything this read brought.
        const int now = _kept;
        _kept = moves.Next();
        return now;
    }
    const int now = moves.Next();
    if (now == 0) return ParseActionMessage(text);
    _kept = moves.Next();
    return now;
}
