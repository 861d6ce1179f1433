#include "platform/terminal/capability_template.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/host/decimal.h"

namespace platform::terminal {

namespace {

constexpr int max_depth = 16;        // the evaluation stack; deeper pushes are dropped
constexpr int max_field = 40;        // widths and precisions beyond this are refused
constexpr int max_constant = 99999;  // %{n}
constexpr std::size_t max_steps = 512;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_variable(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int variable_index(char c) { return c >= 'a' ? c - 'a' : 26 + c - 'A'; }
constexpr std::size_t max_format = 12;  // a printf format: %, flags, width, precision, conversion

// Wraps round as the machine does, never undefined; a division by zero gives 0.
int binary(char code, int a, int b) {
    const auto ua = static_cast<unsigned>(a);
    const auto ub = static_cast<unsigned>(b);
    switch (code) {
        case '+': return static_cast<int>(ua + ub);
        case '-': return static_cast<int>(ua - ub);
        case '*': return static_cast<int>(ua * ub);
        case '/': return b == 0 || (b == -1 && a == std::numeric_limits<int>::min()) ? 0 : a / b;
        case 'm': return b == 0 || b == -1 ? 0 : a % b;
        case '&': return a & b;
        case '|': return a | b;
        case '^': return a ^ b;
        case '=': return a == b;
        case '>': return a > b;
        case '<': return a < b;
        case 'A': return a != 0 && b != 0;
        case 'O': return a != 0 || b != 0;
        default: return 0;
    }
}

}  // namespace

// Turns the string into steps; conditionals become forward jumps, so a fill is one pass.
class capability_template::parser {
public:
    parser(std::string_view in, int parameters, capability_template& out)
        : in_(in), parameters_(parameters), out_(out) {}

    bool run() {
        while (i_ < in_.size()) {
            const char c = in_[i_++];
            if (c != '%') {
                add_text(c);
            } else if (!percent()) {
                return false;
            }
            if (out_.steps_.size() > max_steps) return false;
        }
        // A conditional left open at the end closes there.
        while (open_ > 0) close_conditional();
        return true;
    }

private:
    bool percent() {
        if (i_ >= in_.size()) return false;
        const char c = in_[i_++];
        switch (c) {
            case '%': add_text('%'); return true;
            case 'p': return parameter();
            case '{': return constant();
            case '\'': return character_constant();
            case 'i': add(op::increment); return true;
            case 'c': add(op::output_char); return true;
            case 'd': add(op::output_decimal); return true;
            case 'P':
            case 'g': return variable(c == 'P' ? op::set_variable : op::get_variable);
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O': add(op::binary, c); return true;
            case '!':
            case '~': add(op::unary, c); return true;
            case '?':
                if (++open_ > static_cast<int>(chains_.size())) return false;
                chains_[depth()] = {};
                return true;
            case 't': return then_part();
            case 'e': return else_part();
            case ';': return end_conditional();
            default: --i_; return formatted();  // %s and %l end here too, and are refused
        }
    }

    bool parameter() {
        if (i_ >= in_.size() || !is_digit(in_[i_])) return false;
        const int n = in_[i_++] - '0';
        if (n < 1 || n > parameters_) return false;  // one the capability does not take
        add(op::parameter, 0, n - 1);
        return true;
    }

    bool constant() {
        int value = 0;
        std::size_t digits = 0;
        while (i_ < in_.size() && is_digit(in_[i_])) {
            value = value * 10 + (in_[i_++] - '0');
            if (value > max_constant) return false;
            ++digits;
        }
        if (digits == 0 || i_ >= in_.size() || in_[i_] != '}') return false;
        ++i_;
        add(op::constant, 0, value);
        return true;
    }

    bool character_constant() {
        if (i_ + 1 >= in_.size() || in_[i_ + 1] != '\'') return false;
        add(op::constant, 0, static_cast<unsigned char>(in_[i_]));
        i_ += 2;
        return true;
    }

    bool variable(op what) {
        if (i_ >= in_.size() || !is_variable(in_[i_])) return false;
        add(what, in_[i_++]);
        return true;
    }

    // %[[:]flags][width[.precision]][doxX]
    bool formatted() {
        std::string format = "%";
        if (i_ < in_.size() && in_[i_] == ':') ++i_;
        while (i_ < in_.size() && (in_[i_] == '-' || in_[i_] == '+' || in_[i_] == '#' || in_[i_] == ' '))
            format += in_[i_++];
        if (!field(format)) return false;
        if (i_ < in_.size() && in_[i_] == '.') {
            format += in_[i_++];
            if (!field(format)) return false;
        }
        if (i_ >= in_.size()) return false;
        const char conversion = in_[i_++];
        if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X') return false;
        format += conversion;
        if (format.size() > max_format) return false;
        if (format.size() > 2 || conversion != 'd') {
            add(op::output_formatted, conversion, 0, static_cast<std::uint16_t>(out_.text_.size()),
                static_cast<std::uint16_t>(format.size()));
            out_.text_ += format;
        } else {
            add(op::output_decimal);
        }
        return true;
    }

    bool field(std::string& format) {
        int n = 0;
        while (i_ < in_.size() && is_digit(in_[i_])) {
            n = n * 10 + (in_[i_] - '0');
            if (n > max_field) return false;
            format += in_[i_++];
        }
        return true;
    }

    // Conditionals: %? cond %t then %e cond %t then ... %e else %;
    struct chain {
        std::vector<int> thens;  // the jumps of the %t since the last %e, to the next part
        std::vector<int> ends;   // the jumps at each %e, to the end
    };
    std::size_t depth() const { return static_cast<std::size_t>(open_ - 1); }
    bool then_part() {
        if (open_ == 0) return false;
        chains_[depth()].thens.push_back(add(op::jump_if_zero));
        return true;
    }
    bool else_part() {
        if (open_ == 0) return false;
        chain& c = chains_[depth()];
        c.ends.push_back(add(op::jump));
        for (const int jump : c.thens) patch(jump);
        c.thens.clear();
        last_was_not_text_ = true;
        return true;
    }
    bool end_conditional() {
        if (open_ == 0) return false;
        close_conditional();
        return true;
    }
    void close_conditional() {
        chain& c = chains_[depth()];
        for (const int jump : c.thens) patch(jump);
        for (const int jump : c.ends) patch(jump);
        c = {};
        --open_;
        last_was_not_text_ = true;  // text after here starts a step of its own: a jump may land there
    }
    void patch(int jump) { out_.steps_[static_cast<std::size_t>(jump)].value = static_cast<int>(out_.steps_.size()); }

    void add_text(char c) {
        std::vector<step>& steps = out_.steps_;
        if (steps.empty() || steps.back().what != op::text || last_was_not_text_) {
            steps.push_back(step{op::text, 0, static_cast<std::uint16_t>(out_.text_.size()), 0, 0});
            last_was_not_text_ = false;
        }
        out_.text_ += c;
        ++steps.back().size;
    }
    int add(op what, char code = 0, int value = 0, std::uint16_t at = 0, std::uint16_t size = 0) {
        out_.steps_.push_back(step{what, code, at, size, value});
        last_was_not_text_ = true;
        return static_cast<int>(out_.steps_.size()) - 1;
    }

    std::string_view in_;
    std::size_t i_ = 0;
    int parameters_;
    capability_template& out_;
    int open_ = 0;
    std::array<chain, 8> chains_{};
    bool last_was_not_text_ = false;
};

std::optional<capability_template> capability_template::parse(std::string_view text, int parameters) {
    if (text.empty() || parameters < 0 || parameters > 2 || text.size() > 1024) return std::nullopt;
    capability_template result;
    if (!parser(text, parameters, result).run() || result.steps_.empty()) return std::nullopt;
    // A fill is one pass: every jump goes forward.
    for (std::size_t i = 0; i < result.steps_.size(); ++i) {
        const step& s = result.steps_[i];
        if ((s.what == op::jump || s.what == op::jump_if_zero) && s.value <= static_cast<int>(i)) return std::nullopt;
    }
    if (!result.make_pieces()) result.pieces_.clear();
    return result;
}

// Runs the steps once with the parameters as unknowns: a string whose steps only push parameters and
// constants, add or subtract constants, increment and print is a list of pieces.
bool capability_template::make_pieces() {
    struct value {
        int parameter = -1;
        int offset = 0;
        bool incremented = false;
    };
    std::array<value, max_depth> stack{};
    std::size_t depth = 0;
    int increment = 0;
    for (const step& s : steps_) {
        switch (s.what) {
            case op::text: pieces_.push_back(piece{s.at, s.size, -1, false, 0}); break;
            case op::parameter:
            case op::constant:
                if (depth == stack.size()) return false;
                // %i has changed the first two parameters for the pushes after it.
                stack[depth++] =
                    s.what == op::parameter ? value{s.value, 0, increment != 0} : value{-1, s.value, false};
                break;
            case op::increment:
                if (increment != 0) return false;
                increment = 1;
                break;
            case op::binary: {
                if (depth < 2 || (s.code != '+' && s.code != '-') || stack[depth - 1].parameter >= 0) return false;
                const int constant = stack[--depth].offset;
                const int changed =
                    s.code == '+' ? stack[depth - 1].offset + constant : stack[depth - 1].offset - constant;
                if (changed < -max_constant || changed > max_constant) return false;
                stack[depth - 1].offset = changed;
                break;
            }
            case op::output_decimal:
            case op::output_char: {
                if (depth == 0) return false;
                const value v = stack[--depth];
                pieces_.push_back(piece{0, 0, static_cast<std::int8_t>(v.parameter), s.what == op::output_char,
                                        v.incremented, v.offset});
                break;
            }
            default: return false;
        }
    }
    sized_ = true;
    for (const piece& p : pieces_) {
        if (p.size > 0 || p.as_char) {
            fixed_bytes_ += p.size > 0 ? p.size : 1;
        } else if (number_count_ < numbers_.size()) {
            numbers_[number_count_++] = p;
        } else {
            sized_ = false;
        }
    }
    return true;
}

namespace {

// %i adds one to a parameter, held at the largest int rather than wrapping round to a negative.
int plus_one(int n) { return n < std::numeric_limits<int>::max() ? n + 1 : n; }

}  // namespace

// A piece's number: its parameter (or 0), %i applied, then its offset, wrapping round as the steps
// would, never undefined.
int capability_template::number_of(const piece& p, int first, int second) {
    int n = p.parameter < 0 ? 0 : p.parameter == 0 ? first : second;
    if (p.incremented) n = plus_one(n);
    return static_cast<int>(static_cast<unsigned>(n) + static_cast<unsigned>(p.offset));
}

capability_template capability_template::of(std::string_view text, int parameters) {
    return parse(text, parameters).value_or(capability_template());
}

bool capability_template::asks_for_parameters(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char next = text[i + 1];
        if (next == 's' || next == 'l' || (next == 'p' && i + 2 < text.size() && is_digit(text[i + 2]))) return true;
        ++i;  // %% and the like: the byte after is not a new %
    }
    return false;
}

void capability_template::format(std::string& out, const char* conversion, int n) {
    char buffer[64];
    const int size = std::snprintf(buffer, sizeof buffer, conversion, n);
    if (size > 0) out.append(buffer, std::min(static_cast<std::size_t>(size), sizeof buffer - 1));
}

std::size_t capability_template::size(int first, int second) const {
    if (!sized_) return (*this)(first, second).size();
    std::size_t total = fixed_bytes_;
    for (std::size_t i = 0; i < number_count_; ++i) {
        int n = number_of(numbers_[i], first, second);
        if (n < 0) return (*this)(first, second).size();
        std::size_t digits = 1;
        while (n >= 10) {
            n /= 10;
            ++digits;
        }
        total += digits;
    }
    return total;
}

void capability_template::append_pieces(std::string& out, int first, int second) const {
    for (const piece& p : pieces_) {
        if (p.size > 0) {
            out.append(text_.data() + p.at, p.size);
            continue;
        }
        const int n = number_of(p, first, second);
        if (p.as_char) out += static_cast<char>((n & 0xFF) == 0 ? 0x80 : n & 0xFF);
        else if (n >= 0) host::append_decimal(out, n);
        else format(out, "%d", n);
    }
}

void capability_template::append(std::string& out, int first, int second) const {
    if (!pieces_.empty()) {
        append_pieces(out, first, second);
        return;
    }
    int parameters[2] = {first, second};
    int stack[max_depth];
    int depth = 0;
    int variables[52] = {};
    const auto push = [&](int v) {
        if (depth < max_depth) stack[depth++] = v;
    };
    const auto pop = [&] { return depth > 0 ? stack[--depth] : 0; };
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const step& s = steps_[i];
        switch (s.what) {
            case op::text: out.append(text_, s.at, s.size); break;
            case op::parameter: push(parameters[s.value]); break;
            case op::constant: push(s.value); break;
            case op::increment:
                parameters[0] = plus_one(parameters[0]);
                parameters[1] = plus_one(parameters[1]);
                break;
            case op::output_decimal: {
                const int n = pop();
                if (n >= 0) host::append_decimal(out, n);
                else format(out, "%d", n);
                break;
            }
            case op::output_formatted: {
                char conversion[max_format + 1] = {};
                std::memcpy(conversion, text_.data() + s.at, s.size);
                format(out, conversion, pop());
                break;
            }
            case op::output_char: {
                const int c = pop() & 0xFF;
                out += static_cast<char>(c == 0 ? 0x80 : c);  // a NUL would end the string on its way
                break;
            }
            case op::binary: {
                const int b = pop();
                const int a = pop();
                push(binary(s.code, a, b));
                break;
            }
            case op::unary: push(s.code == '!' ? !pop() : ~pop()); break;
            case op::set_variable: variables[variable_index(s.code)] = pop(); break;
            case op::get_variable: push(variables[variable_index(s.code)]); break;
            case op::jump_if_zero:
                if (pop() == 0) i = static_cast<std::size_t>(s.value) - 1;
                break;
            case op::jump: i = static_cast<std::size_t>(s.value) - 1; break;
        }
    }
}

}  // namespace platform::terminal
