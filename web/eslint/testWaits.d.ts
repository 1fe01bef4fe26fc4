import type { ESLint, Rule } from 'eslint'

export const testWaits: Rule.RuleModule
declare const plugin: ESLint.Plugin
export default plugin
