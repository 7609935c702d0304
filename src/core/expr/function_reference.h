// The reference of the language's functions, as the program's help shows it: one entry per
// function of the table, in the table's order.
#pragma once

#include <string>
#include <vector>

struct TFunctionReference {
  std::string call;        // the first name with its arguments, "ATAN2(y,x)"
  std::string otherNames;  // the other spellings, "ATAN, ARCTG"; empty where there are none
  std::string meaning;
  // The arguments the domain check lets through and the message it ends a run with otherwise,
  // or "all x" (all a and b) for a function without a check.
  std::string domain;
};

std::vector<TFunctionReference> FunctionReference();
