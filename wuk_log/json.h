// The few pieces of JSON that wuk-log's documents are made of.
#ifndef WUK_LOG_JSON_H
#define WUK_LOG_JSON_H

#include <string>
#include <vector>

namespace json {

// `text` as a JSON string, quoted.
std::string quote(const std::string& text);

// A number as JSON writes it, or null for an absent one.
std::string number(double value, bool known = true);

// Items joined into an array or an object's members into an object.
std::string array(const std::vector<std::string>& items);
std::string object(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace json

#endif
