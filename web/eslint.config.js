import pluginVue from 'eslint-plugin-vue'
import { defineConfigWithVueTs, vueTsConfigs } from '@vue/eslint-config-typescript'
import layers from './eslint/layers.js'
import waits from './eslint/testWaits.js'
import access from './eslint/accessReading.js'

const RESTRICTED = [
  // the key goes through apiRequest's `idempotencyKey`, which trims it and leaves an empty one out
  { selector: 'Literal[value=/^x-idempotency-key$/i]', message: "Pass the key as apiRequest's `idempotencyKey` option, not as a header." },
  {
    // one error text: a copy drifts (blanks shown, a thrown text dropped)
    selector: "ConditionalExpression[test.type='LogicalExpression'][test.left.operator='instanceof'][test.left.right.name='Error']:not([consequent.type='Identifier'])",
    message: 'Say a failure with errorText(error, fallback) from core/utils/errorText.',
  },
]
// one way to drop a superseded answer: a hand-written counter (`const mine = ++ticket`, compared
// after the await) drifts: a stale answer ends the newer one's loading, shows its error, lands after a reset
const LATEST_ONLY = {
  selector: "VariableDeclarator > UpdateExpression.init[operator='++'][prefix=true]",
  message: 'Let only the latest answer count with latestOnly() from core/utils/latest (begin() before the request, its check after each await, drop() on reset).',
}

// one money format (core/utils/money): a number format that is the currency style or fixes two
// decimals writes amounts its own way, and the same amount reads differently across views
const MONEY_OPTIONS = "Property[key.name='currency'], Property[key.name='style'][value.value='currency'], Property[key.name='minimumFractionDigits'][value.value=2]"
const MONEY_FORMATS = [
  {
    selector: `NewExpression[callee.object.name='Intl'][callee.property.name='NumberFormat']:has(${MONEY_OPTIONS})`,
    message: 'Write money with formatYuan / formatCents from core/utils/money.',
  },
  {
    selector: `CallExpression[callee.property.name='toLocaleString']:has(${MONEY_OPTIONS})`,
    message: 'Write money with formatYuan / formatCents from core/utils/money.',
  },
  // a yuan sign written before a value by hand: `¥${price.toFixed(2)}`, '￥' + amount
  {
    selector: 'TemplateLiteral > TemplateElement[value.raw=/[¥￥]$/]',
    message: 'Write money with formatYuan / formatCents from core/utils/money.',
  },
  {
    selector: "BinaryExpression[operator='+'] > Literal.left[value=/[¥￥]$/]",
    message: 'Write money with formatYuan / formatCents from core/utils/money.',
  },
]

export default defineConfigWithVueTs(
  { ignores: ['dist/**', 'dist-e2e/**', 'node_modules/**'] },
  pluginVue.configs['flat/recommended'],
  vueTsConfigs.recommended,
  {
    rules: {
      'vue/multi-word-component-names': 'off',
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      // a hidden tab builds nothing (tables, forms, their reads) until it is first shown;
      // a pane that must stay eager says `:lazy="false"` with its reason
      'vue/no-restricted-syntax': [
        'error',
        {
          selector: "VElement[rawName='el-tab-pane']:not([children.length=0]):not(:has(VStartTag VAttribute[key.name='lazy'], VStartTag VAttribute[key.argument.name='lazy']))",
          message: 'A tab pane with content is `lazy` (or `:lazy="false"` with a comment saying why it must render while hidden).',
        },
        {
          // its limits and precision replace what was typed before any check runs
          selector: "VElement[rawName=/^(el-input-number|ElInputNumber)$/]",
          message: 'Numbers are typed into NumberField (core/ui/NumberField.vue), which keeps what was typed; the form checks it.',
        },
      ],
    },
  },
  {
    files: ['**/*.ts', '**/*.vue'],
    ignores: ['core/api/client.ts', 'tests/**'],
    rules: { 'no-restricted-syntax': ['error', ...RESTRICTED, LATEST_ONLY, ...MONEY_FORMATS] },
  },
  {
    // the one place that formats money
    files: ['core/utils/money.ts'],
    rules: { 'no-restricted-syntax': ['error', ...RESTRICTED, LATEST_ONLY] },
  },
  { files: ['tests/**'], rules: { 'vue/one-component-per-file': 'off' } },
  { plugins: { layers, waits, access } },
  {
    files: ['tests/**'],
    rules: { 'waits/test-waits': 'error' },
  },
  {
    ignores: ['tests/**', 'eslint/**'],
    rules: { 'layers/layers': 'error' },
  },
  {
    ignores: ['tests/**'],
    rules: { 'access/access-reading': 'error' },
  },
)
