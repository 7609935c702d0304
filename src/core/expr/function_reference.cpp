/*
 * Builds display texts for the rows of kFunctions, one entry per row in table order, so a row
 * added there appears without a change here.
 */
#include "expr/function_reference.h"

#include "expr/functions.h"

namespace {

std::string OtherNames(const TFunction& function) {
  std::string others;
  bool first = true;
  ForEachName(function, [&](std::string_view name) {
    // The first name already heads the entry, so it is skipped: names A B C give "B, C", a lone
    // name an empty text.
    if (!first) others.append(others.empty() ? "" : ", ").append(name);
    first = false;
  });
  return others;
}

std::string FirstName(const TFunction& function) {
  // Without a space, find gives npos and substr takes the whole text.
  return std::string(function.names.substr(0, function.names.find(' ')));
}

std::string Domain(const TFunction& function) {
  if (function.message == nullptr) {
    std::string all = "all " + std::string(function.arguments);
    // Arguments "x,y" become "all x and y"; only the first comma is replaced.
    const size_t comma = all.find(',');
    return comma == std::string::npos ? all : all.replace(comma, 1, " and ");
  }
  return std::string(function.domain) + ": \"" + std::string(function.message->text) + "\" (" +
         std::string(function.message->gloss) + ")";
}

}  // namespace

std::vector<TFunctionReference> FunctionReference() {
  std::vector<TFunctionReference> reference;
  for (const TFunction& function : kFunctions) {
    reference.push_back({FirstName(function) + "(" + std::string(function.arguments) + ")",
                         OtherNames(function), std::string(function.meaning), Domain(function)});
  }
  return reference;
}
