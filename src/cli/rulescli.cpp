/*
 * Implements the rules command. It loads one data file, works out which codes each rule reaches,
 * and prints every rule either as a single JSON object or as text lines. Reach comes from two
 * sources. effectiveRules gives, per code, the indices of the rules that reach it, and this is
 * inverted into per-rule code lists. Each enabled relation rule also adds the codes that
 * codesReached returns for it.
 */
#include "cli/rulescli.h"

#include "engine/codetable.h"
#include "engine/rules.h"

#include <iostream>

namespace quivra::cli {

// Each rule with what it asks and the codes it reaches once single-code rules have overridden
// the broader ones: a rule that reaches no code says so.
int runRules(const Arguments &args)
{
    // Exactly one positional argument, the data file, is accepted; any other count prints the
    // usage.
    if (args.positional.size() != 1)
        return usage();
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    const auto &list = d->rules.list;
    std::vector<std::vector<std::string>> reaches(list.size());
    const auto byCode = effectiveRules(*d);
    // The loop starts at 1, so entry 0 of byCode is never reported. Entry c holds rule indices,
    // and each of them gets code c's text appended.
    for (std::size_t c = 1; c < byCode.size(); ++c) {
        for (const int i : byCode[c])
            reaches[static_cast<std::size_t>(i)].push_back(codeText(*d, static_cast<CodeId>(c)));
    }
    Json rules = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        if (isRelation(r.kind) && r.enabled) {
            for (const CodeId c : codesReached(*d, r))
                reaches[i].push_back(codeText(*d, c));
        }
        Json codes = Json::array();
        for (const std::uint16_t c : r.codes)
            codes.push_back(codeText(*d, c));
        Json rooms = Json::array();
        for (const std::uint16_t c : r.rooms)
            rooms.push_back(codeText(*d, c));
        rules.push_back({{"number", i + 1},
                         {"kind", std::string(ruleKindName(r.kind))},
                         {"hard", r.hard},
                         {"weight", r.weight},
                         {"enabled", r.enabled},
                         {"scope", std::string(ruleScopeName(r.scope))},
                         {"category", r.category},
                         {"codes", codes},
                         {"rooms", rooms},
                         {"summary", ruleSummary(r)},
                         {"line", ruleLine(*d, r)},
                         {"problem", ruleProblem(*d, r)},
                         {"reaches", reaches[i]}});
    }
    // JSON output returns before the text branch, so "no rules", "no code" and the problem lines
    // appear only in text output.
    if (args.json()) {
        Json result;
        result["rules"] = rules;
        std::cout << result.dump(2) << '\n';
        return Done;
    }
    if (list.empty())
        std::cout << "no rules\n";
    for (const Json &rule : rules) {
        std::cout << rule["number"].get<std::size_t>() << ". " << rule["line"].get<std::string>()
                  << ": " << rule["summary"].get<std::string>() << '\n';
        std::string reached;
        for (const Json &code : rule["reaches"])
            reached += (reached.empty() ? "" : " ") + code.get<std::string>();
        std::cout << "   reaches: " << (reached.empty() ? "no code" : reached) << '\n';
        // A problem line is printed only when ruleProblem gave non-empty text for the rule.
        if (const std::string problem = rule["problem"].get<std::string>(); !problem.empty())
            std::cout << "   problem: " << problem << '\n';
    }
    return Done;
}

} // namespace quivra::cli
