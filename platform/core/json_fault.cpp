/*
 * Runs the parser over the text with a handler that builds no document and only waits for an
 * error, so the fault's place and message come back as a value instead of an exception.
 */
#include "platform/core/json_fault.h"

#include <nlohmann/json.hpp>

namespace toni {
namespace {

using nlohmann::json;

// Reads and drops every value; keeps the position of the first fault.
struct FaultFinder : nlohmann::json_sax<json> {
    JsonFault fault;

    // Returning true tells the parser to go on, here and in the handlers below.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse, so a later fault can't replace this one.
    bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
        fault = {position, e.what()};
        return false;
    }
};

} // namespace

JsonFault find_json_fault(std::string_view text) {
    FaultFinder finder;
    json::sax_parse(text, &finder);
    // Text without a fault gives byte 0 and an empty message.
    return finder.fault;
}

} // namespace toni
