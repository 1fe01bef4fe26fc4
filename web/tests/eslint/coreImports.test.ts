import path from 'node:path'
import { RuleTester } from 'eslint'
import { describe, it } from 'vitest'
import { coreImports } from '../../eslint/coreImports.js'

RuleTester.describe = describe
RuleTester.it = it
RuleTester.itOnly = it.only

const web = path.resolve(import.meta.dirname, '../..')
const at = (file: string) => path.join(web, file)
const upward = (folder: string, reference: string) => ({ messageId: 'upward', data: { folder, reference } })

new RuleTester({ languageOptions: { ecmaVersion: 'latest', sourceType: 'module' } }).run('core-imports', coreImports, {
  valid: [
    { filename: at('core/session/store.ts'), code: "import { sessionApi } from '../api/session'; import { ref } from 'vue'" },
    { filename: at('core/boot.ts'), code: "import { x } from './router'; export * from './api'; import('./views/NotOpenView.vue')" },
    { filename: at('core/router/views.ts'), code: "import.meta.glob(['../views/*.vue', './*.ts'])" },
    // the rule is about core; the folders above it import what they need
    { filename: at('app/api.ts'), code: "import { enterpriseApi } from '../enterprise/api'" },
    { filename: at('shell/catalog.ts'), code: "import { apiRequest } from '../core/api'" },
  ],
  invalid: [
    { filename: at('core/api/index.ts'), code: "import { enterpriseApi } from '../../enterprise/api'", errors: [upward('enterprise', '../../enterprise/api')] },
    { filename: at('core/index.ts'), code: "export { x } from '../shell/x'; export * from '../engine'", errors: [upward('shell', '../shell/x'), upward('engine', '../engine')] },
    { filename: at('core/main.ts'), code: "import '../shell/theme.css'; import('../app/testHooks')", errors: [upward('shell', '../shell/theme.css'), upward('app', '../app/testHooks')] },
    {
      filename: at('core/router/views.ts'),
      code: "import.meta.glob(['../../*/views/*.vue', '!../../core/views/*.vue']); import.meta.glob('../../shell/views/*.vue')",
      errors: [upward('*', '../../*/views/*.vue'), upward('shell', '../../shell/views/*.vue')],
    },
  ],
})
