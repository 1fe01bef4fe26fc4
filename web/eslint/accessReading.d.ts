import type { ESLint, Rule } from 'eslint'

export declare const accessReading: Rule.RuleModule
declare const plugin: ESLint.Plugin
export default plugin
