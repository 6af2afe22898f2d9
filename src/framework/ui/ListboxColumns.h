#pragma once
// Column widths of a list as width expressions: "250" (points), "25%" (of the list's width), "*"
// or "2*" (a share of what the other columns leave; the number weighs the share). Plain C++.

#include <string>
#include <vector>

namespace framework::ListboxColumns {

// "250,100,*" to its expressions, blanks around each removed; missing expressions are "*".
std::vector<std::string> Split(const std::string& widths, std::size_t columns);
std::string Join(const std::vector<std::string>& expressions);

// The width of every column when the list is available points wide. An expression that is none
// of the forms above counts as "*"; no width is below 0.
std::vector<int> Actual(const std::vector<std::string>& expressions, int available);

} // namespace framework::ListboxColumns
