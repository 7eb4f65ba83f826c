#!/usr/bin/python3
"""Writes exprtables.h, the parse tables of the arithmetic expression
evaluator (expr.cpp), from the markdown text that describes the evaluator:
its token table, its function names, its numbered grammar rules, its action
table and its goto table. No number is typed in here; all come from the text.

    python3 tablelib/gen_exprtables.py DESCRIPTION.md > tablelib/exprtables.h
"""
import re
import sys

SECTION = 'Numeric expression evaluator'


def section(lines):
    start = next(i for i, l in enumerate(lines) if l.startswith('# ') and SECTION in l)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith('# ')), len(lines))
    return lines[start:end]


def table_rows(lines, first):
    """The rows of the markdown table that starts after line index first."""
    i = first
    while not lines[i].startswith('|'):
        i += 1
    i += 2  # header and separator
    rows = []
    while i < len(lines) and lines[i].startswith('|'):
        rows.append([c.strip() for c in lines[i].strip().strip('|').split('|')])
        i += 1
    return rows


def line_index(lines, prefix):
    return next(i for i, l in enumerate(lines) if l.startswith(prefix))


def main():
    lines = section(open(sys.argv[1], encoding='utf-8').read().split('\n'))

    # Tokens, in the order of the token table; the operator rows give their characters.
    tokens, chars = [], {}
    for names, text in table_rows(lines, line_index(lines, 'Tokens')):
        group = [n.strip() for n in names.split(',')]
        tokens += group
        quoted = re.findall(r'^"(.)"|(?<= )"(.)"', text)
        literal = [a or b for a, b in quoted]
        if len(literal) == len(group):
            chars.update(zip(literal, group))
    index = {t: i for i, t in enumerate(tokens)}

    names_line = lines[line_index(lines, 'Function names')]
    functions = re.findall(r'"([A-Z0-9]+)"', names_line)

    # Grammar: "N. X → a b c".
    rules = {}
    i = line_index(lines, 'Grammar')
    for l in lines[i + 1:]:
        m = re.match(r'^(\d+)\. (\w) → (.+)$', l)
        if m:
            rules[int(m.group(1))] = (m.group(2), m.group(3).split())
        elif rules and l.strip() == '':
            break
    rule_count = max(rules) + 1

    # Action table; "operand start" is defined in the paragraph above it.
    i = line_index(lines, 'Action table')
    m = re.search(r'operand start stands for: (.*?)\):', lines[i])
    operand_start = m.group(1)

    def parse_action(text):
        acts = {}
        default = ('error', 0, 0)
        text = text.replace('operand start', operand_start)
        for clause in [c.strip() for c in re.split(r'[;,] (?=[a-z ]+ → |else |anything else|then)', text)]:
            check = 0
            if clause.startswith('then'):
                continue
            m = re.match(r'^(?:(anything else|else|[a-z]+) → |else )?(.*)$', clause)
            key = m.group(1)
            if clause.startswith('else '):
                key = 'else'
                what = clause[5:]
            else:
                what = m.group(2)
            if 'HUGE_VAL' in text and what.startswith('reduce'):
                check = 1
            m2 = re.match(r'^(shift|reduce) (\d+)', what)
            if m2:
                act = (m2.group(1), int(m2.group(2)), check)
            elif what.startswith('accept'):
                act = ('accept', 0, 0)
            elif what.startswith('error'):
                act = ('error', 0, 0)
            else:
                raise SystemExit('unknown action: ' + clause)
            if key in (None, 'else', 'anything else'):
                default = act
            else:
                acts[key] = act
        return acts, default

    actions = {}
    for state, _after, text in table_rows(lines, i):
        acts, default = parse_action(text)
        actions[int(state)] = [acts.get(t, default) for t in tokens]
    state_count = max(actions) + 1

    # Goto table: "- rules a-b: s = x, y or z → n; ..." with a default state.
    i = line_index(lines, 'Goto table')
    fallback = int(re.search(r'not listed gives state (\d+)', lines[i]).group(1))
    goto = [[fallback] * state_count for _ in range(rule_count)]
    for l in lines[i + 1:]:
        m = re.match(r'^- rules? (\d+)(?:-(\d+))?: (.*)\.$', l)
        if not m:
            if l.startswith('- '):
                raise SystemExit('unparsed goto line: ' + l)
            if l.strip() == '' and any(g != [fallback] * state_count for g in goto):
                break
            continue
        first, last = int(m.group(1)), int(m.group(2) or m.group(1))
        for entry in m.group(3).split(';'):
            lhs, target = entry.split('→')
            states = set()
            for part in re.split(r',\s*(?:or\s+)?|\s+or\s+', lhs.replace('s =', '').strip()):
                part = part.strip()
                r = re.match(r'^(\d+) to (\d+)$', part)
                if r:
                    states.update(range(int(r.group(1)), int(r.group(2)) + 1))
                elif part:
                    states.add(int(part))
            for rule in range(first, last + 1):
                for s in states:
                    goto[rule][s] = int(target.strip())

    ident = lambda t: 'kTok' + t[0].upper() + t[1:]
    kinds = {'error': 'kActError', 'shift': 'kActShift', 'reduce': 'kActReduce', 'accept': 'kActAccept'}
    out = []
    w = out.append
    w('// Parse tables of the arithmetic expression evaluator, written by')
    w('// gen_exprtables.py from the evaluator\'s description. Do not edit.')
    w('#pragma once')
    w('')
    w('#include <cstdint>')
    w('')
    w('namespace vesk {')
    w('namespace expr {')
    w('')
    w('enum Token : uint8_t {')
    for t in tokens:
        w('  %s,' % ident(t))
    w('  kTokenCount')
    w('};')
    w('')
    w('// Characters that stand for a token by themselves.')
    w('struct CharToken {')
    w('  char c;')
    w('  Token token;')
    w('};')
    w('const CharToken kCharTokens[] = {')
    for c in sorted(chars, key=lambda c: index[chars[c]]):
        w("  {'%s', %s}," % (c, ident(chars[c])))
    w('};')
    w('')
    w('// Function names in the order the scanner tries them.')
    w('const char* const kFunctionNames[] = {')
    for f in functions:
        w('  "%s",' % f)
    w('};')
    w('const int kFunctionCount = %d;' % len(functions))
    w('')
    w('// Rule r: its left-hand side and the number of entries it pops (0 for')
    w('// unused numbers).')
    w('struct Rule {')
    w('  char lhs;')
    w('  uint8_t length;')
    w('};')
    w('const int kRuleCount = %d;' % rule_count)
    w('const Rule kRules[kRuleCount] = {')
    for r in range(rule_count):
        if r in rules:
            lhs, rhs = rules[r]
            w("  {'%s', %d},  // %d: %s -> %s" % (lhs, len(rhs), r, lhs, ' '.join(rhs)))
        else:
            w('  {0, 0},  // %d: not used' % r)
    w('};')
    w('')
    w('enum ActionKind : uint8_t { kActError, kActShift, kActReduce, kActAccept };')
    w('// checkHuge: after the reduction, a value equal to HUGE_VAL is an error.')
    w('struct Action {')
    w('  ActionKind kind;')
    w('  uint8_t target;  // state to shift to, or rule to reduce')
    w('  uint8_t checkHuge;')
    w('};')
    w('const int kStateCount = %d;' % state_count)
    w('const Action kActions[kStateCount][kTokenCount] = {')
    for s in range(state_count):
        row = actions.get(s, [('error', 0, 0)] * len(tokens))
        cells = ', '.join('{%s, %d, %d}' % (kinds[k], n, c) for k, n, c in row)
        w('  {%s},  // %d' % (cells, s))
    w('};')
    w('')
    w('// State after reducing rule r with state s on top of the stack.')
    w('const uint8_t kGoto[kRuleCount][kStateCount] = {')
    for r in range(rule_count):
        w('  {%s},  // rule %d' % (', '.join(str(g) for g in goto[r]), r))
    w('};')
    w('')
    w('}  // namespace expr')
    w('}  // namespace vesk')
    print('\n'.join(out))


main()
