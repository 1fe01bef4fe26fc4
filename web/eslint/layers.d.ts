import type { ESLint, Rule } from 'eslint'

export declare const ROWS: Record<string, number>
export declare const GLOB_WIRING: string[]
export declare function unitOf(fromWeb: string): string
export declare function targetUnit(file: string, reference: string): string | null
export declare const layers: Rule.RuleModule
declare const plugin: ESLint.Plugin
export default plugin
