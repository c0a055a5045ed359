#include "support/regex/compiled_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace pricewren {

static_assert(kUnsetOffset == PCRE2_UNSET);

namespace {

// Work limits for one search. The rate pages and header texts need a tiny fraction of this;
// a hostile page/pattern pair (nested quantifiers, endless backtracking) hits it instead of
// holding the thread, and the search then ends without a further match.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// Options that give PCRE2 the ECMAScript-style behaviour the patterns are written for: \uhhhh
// and \xhh escapes, "$" only at the very end unless multi-line, a back reference to a group
// that has not matched matches the empty text.
constexpr uint32_t kDialectOptions =
    PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;

bool isUtf8Error(int rc) {
    return rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21;
}

struct MatchContext {
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack* jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);

    MatchContext() {
        if (context == nullptr)
            return;
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
        if (jitStack != nullptr)
            pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~MatchContext() {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    MatchContext(const MatchContext&) = delete;
    MatchContext& operator=(const MatchContext&) = delete;
};

// Offset of the character after the one at `offset`; UTF-8 continuation bytes are skipped so
// that a search never starts inside a character.
size_t nextCharacter(std::string_view text, size_t offset, bool utf8) {
    ++offset;
    if (utf8) {
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

} // namespace

struct CompiledPattern::Code {
    pcre2_code* code = nullptr;
    bool utf8 = false;

    ~Code() { pcre2_code_free(code); }
};

CompiledPattern::~CompiledPattern() = default;

std::shared_ptr<const CompiledPattern> CompiledPattern::make(std::string_view pattern,
                                                             bool ignoreCase, bool multiline) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr)
        return nullptr;
    // "." stops at CR and at LF alike; "^" and "$" in multi-line mode see both as line ends.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);

    uint32_t options = kDialectOptions;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    if (multiline)
        options |= PCRE2_MULTILINE;

    auto compileOne = [&](bool utf8) -> std::unique_ptr<Code> {
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code* code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          options | (utf8 ? PCRE2_UTF : 0u), &error, &errorOffset, context);
        if (code == nullptr)
            return nullptr;
        // Without JIT the interpreter runs the same pattern under the same limits.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        auto result = std::make_unique<Code>();
        result->code = code;
        result->utf8 = utf8;
        return result;
    };

    std::shared_ptr<CompiledPattern> result(new CompiledPattern());
    result->utf8_ = compileOne(true);
    result->bytes_ = compileOne(false);
    pcre2_compile_context_free(context);
    if (!result->utf8_ && !result->bytes_)
        return nullptr;

    const Code& any = result->utf8_ ? *result->utf8_ : *result->bytes_;
    uint32_t captures = 0;
    pcre2_pattern_info(any.code, PCRE2_INFO_CAPTURECOUNT, &captures);
    result->groupCount_ = static_cast<int>(captures);
    result->pattern_ = std::string(pattern);
    return result;
}

void CompiledPattern::forEachMatch(std::string_view text, bool global,
                                   const std::function<void(const MatchOffsets&)>& onMatch) const {
    MatchContext limits;
    if (limits.context == nullptr)
        return;

    // UTF-8 mode is tried first; PCRE2 checks the whole text on the first call and reports a
    // mis-encoded page, which is then matched byte by byte.
    const Code* code = utf8_ ? utf8_.get() : bytes_.get();
    bool textChecked = false;

    pcre2_match_data* data = nullptr;
    auto useCode = [&](const Code* next) {
        pcre2_match_data_free(data);
        code = next;
        data = pcre2_match_data_create_from_pattern(code->code, nullptr);
    };
    useCode(code);

    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t offset = 0;
    while (data != nullptr && offset <= text.size()) {
        const uint32_t options = textChecked ? PCRE2_NO_UTF_CHECK : 0u;
        const int rc =
            pcre2_match(code->code, subject, text.size(), offset, options, data, limits.context);
        if (rc < 0 && !textChecked && code->utf8 && isUtf8Error(rc)) {
            if (!bytes_)
                break; // the pattern needs UTF-8 mode and the text is not UTF-8
            useCode(bytes_.get());
            textChecked = true;
            continue;
        }
        textChecked = true;
        if (rc < 0)
            break; // no further match, or a limit was reached

        const int pairs = static_cast<int>(pcre2_get_ovector_count(data));
        const MatchOffsets match{pcre2_get_ovector_pointer(data), pairs};
        const size_t start = match.start(0);
        const size_t end = match.end(0);
        if (start > end || end > text.size())
            break; // only possible with \K inside a look-around; treat as the end
        onMatch(match);
        if (!global)
            break;
        // After an empty match the search goes on one character further, so that the walk
        // always moves forward.
        size_t next = end > start ? end : nextCharacter(text, end, code->utf8);
        if (next <= offset)
            next = nextCharacter(text, offset, code->utf8);
        offset = next;
    }
    pcre2_match_data_free(data);
}

} // namespace pricewren
