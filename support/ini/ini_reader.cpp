/*
 * Splits INI text into lines and sorts each one under the chosen rules: readIniLines cuts the
 * lines and hands each to profileLine or plainLine, which fill in kind, name and value. All of
 * these are views into the caller's text, which must outlive the returned lines.
 */
#include "support/ini/ini_reader.h"

#include "support/core/texts.h"

namespace pricewren {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

IniLine profileLine(IniLine line) {
    const std::string_view trimmed = trimBlanks(line.text);
    if (trimmed.empty()) {
        line.kind = IniLineKind::Blank;
        return line;
    }
    if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        // Without a closing "]", a line that starts with "[" falls through here and is still read
        // as an entry if it holds "=".
        if (close != std::string_view::npos) {
            line.kind = IniLineKind::Section;
            line.name = trimBlanks(trimmed.substr(1, close - 1));
            return line;
        }
    }
    // The "=" is looked for in the untrimmed line, so name and value are trimmed separately: for "
    // a = b " the name is "a" and the value "b".
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.kind = IniLineKind::Entry;
    line.name = trimBlanks(line.text.substr(0, equals));
    line.value = trimBlanks(line.text.substr(equals + 1));
    return line;
}

IniLine plainLine(IniLine line) {
    const std::string_view trimmed = trimSpaces(line.text);
    if (trimmed.empty()) {
        line.kind = IniLineKind::Blank;
        return line;
    }
    if (trimmed.front() == '[') {
        // The first and the last character are dropped whatever the last one is; a lone "["
        // names the empty section.
        line.kind = IniLineKind::Section;
        line.name =
            trimmed.size() >= 2 ? trimmed.substr(1, trimmed.size() - 2) : std::string_view{};
        return line;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.kind = IniLineKind::Entry;
    line.name = trimmed.substr(0, equals);
    line.value = trimmed.substr(equals + 1);
    return line;
}

} // namespace

std::vector<IniLine> readIniLines(std::string_view text, IniRules rules) {
    std::vector<IniLine> lines;
    std::size_t pos = 0;
    // Only the Profile rules skip a byte order mark; under the Plain rules it stays part of the
    // first line.
    if (rules == IniRules::Profile && startsWith(text, byteOrderMark)) {
        pos = byteOrderMark.size();
    }
    const bool crlfOnly = rules == IniRules::PlainCrLf;
    const std::string_view breakText = crlfOnly ? "\r\n" : "\n";
    while (pos < text.size()) {
        const std::size_t brk = text.find(breakText, pos);
        const std::size_t lineEnd = brk == std::string_view::npos ? text.size() : brk;
        IniLine line;
        line.begin = pos;
        // end takes in the break, so the next line starts right after it and the lines' spans
        // cover the whole text without gaps; a text ending in a break gives no empty last line.
        line.end = brk == std::string_view::npos ? text.size() : brk + breakText.size();
        line.text = text.substr(pos, lineEnd - pos);
        if (!crlfOnly && !line.text.empty() && line.text.back() == '\r') {
            line.text.remove_suffix(1);
        }
        lines.push_back(rules == IniRules::Profile ? profileLine(line) : plainLine(line));
        pos = line.end;
    }
    return lines;
}

} // namespace pricewren
