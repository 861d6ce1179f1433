// A terminfo parameterised string, parsed once into steps that are filled with numbers without
// asking terminfo again. Only numbers go in: a string that asks for a string parameter (%s, %l), for
// a parameter the capability does not take, or for anything the parse does not know is refused, and
// the terminal is then taken to lack that capability.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

class capability_template {
public:
    capability_template() = default;
    capability_template(std::nullptr_t) {}  // none, as for a capability the terminal lacks

    // The string as terminfo spells it (padding already taken out), for a capability that takes
    // `parameters` numbers (at most 2); nothing when it is refused.
    static std::optional<capability_template> parse(std::string_view text, int parameters);
    // As parse, for capabilities and tests whose strings are known to be good; empty when refused.
    static capability_template of(std::string_view text, int parameters);

    explicit operator bool() const { return !steps_.empty(); }

    // Appends the string filled with the numbers given (those it does not take are left unused).
    void append(std::string& out, int first = 0, int second = 0) const;
    // The length of what append would write, without writing it where that can be told.
    std::size_t size(int first = 0, int second = 0) const;
    std::string operator()(int first = 0, int second = 0) const {
        std::string out;
        append(out, first, second);
        return out;
    }

    // Whether a string that takes no parameters asks for one anyway, or for a string: such a
    // string is not sent. Other % sequences in it are bytes, as terminfo sends them unexpanded.
    static bool asks_for_parameters(std::string_view text);

private:
    enum class op : std::uint8_t {
        text,
        parameter,
        constant,
        increment,
        output_decimal,
        output_formatted,
        output_char,
        binary,
        unary,
        set_variable,
        get_variable,
        jump_if_zero,
        jump,
    };
    struct step {
        op what = op::text;
        char code = 0;           // the operator, format conversion or variable name
        std::uint16_t at = 0;    // text: offset into text_; formatted: offset of its printf format
        std::uint16_t size = 0;  // text: length
        int value = 0;           // parameter number, constant, or jump target
    };
    // The common shape, worked out once: text and numbers, each a parameter (or none) plus a
    // constant, in decimal or as one byte. Filled without the evaluation stack.
    struct piece {
        std::uint16_t at = 0;  // text: offset into text_, and length; number: size 0
        std::uint16_t size = 0;
        std::int8_t parameter = -1;  // -1: a constant
        bool as_char = false;
        bool incremented = false;  // by %i, before the offset is added
        int offset = 0;
    };
    static constexpr std::size_t max_sized_numbers = 3;
    class parser;
    static void format(std::string& out, const char* conversion, int n);
    bool make_pieces();
    void append_pieces(std::string& out, int first, int second) const;
    static int number_of(const piece& p, int first, int second);

    std::vector<step> steps_;
    std::vector<piece> pieces_;  // empty: the steps are evaluated
    // For the length without writing: the bytes that do not depend on the numbers, and the numbers
    // in decimal; sized_ is false where there are more of them than this holds.
    std::size_t fixed_bytes_ = 0;
    std::array<piece, max_sized_numbers> numbers_{};
    std::uint8_t number_count_ = 0;
    bool sized_ = false;
    std::string text_;
};

}  // namespace platform::terminal
