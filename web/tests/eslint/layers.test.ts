// The layer rule: a folder imports its own and the rows below; upward and
// sideways imports are refused, the wiring and the glob inversion points
// excepted.
import path from 'node:path'
import { RuleTester } from 'eslint'
import { describe, it } from 'vitest'
import { layers } from '../../eslint/layers.js'

RuleTester.describe = describe
RuleTester.it = it
RuleTester.itOnly = it.only

const web = path.resolve(import.meta.dirname, '../..')
const at = (file: string) => path.join(web, file)
const upward = (from: string, fromRow: number, folder: string, row: number | 'every', reference: string) => ({
  messageId: 'upward',
  data: { from, fromRow: String(fromRow), folder, row: String(row), reference },
})
const peer = (from: string, folder: string, row: number, reference: string) => ({ messageId: 'peer', data: { from, folder, row: String(row), reference } })

new RuleTester({ languageOptions: { ecmaVersion: 'latest', sourceType: 'module' } }).run('layers', layers, {
  valid: [
    { filename: at('core/session/store.ts'), code: "import { sessionApi } from '../api/session'; import { ref } from 'vue'" },
    { filename: at('core/boot.ts'), code: "import { x } from './router'; export * from './api'; import('./views/NotOpenView.vue')" },
    { filename: at('shell/catalog.ts'), code: "import { apiRequest } from '../core/api'" },
    { filename: at('orders/store.ts'), code: "import { x } from '../customers/api'; import { y } from '../engine/actionField'; import '../shell/theme.css'" },
    // the order list is a unit above the orders it lists
    { filename: at('orderList/listActions.ts'), code: "import { x } from '../orders/codes'; import { y } from '../engine/actionField'" },
    // the wiring reaches every folder, globs included
    { filename: at('app/wiring.ts'), code: "import.meta.glob(['../*/views/*.vue', '!../core/**']); import { x } from '../orderList/listActions'" },
    // an inversion point collects by name
    { filename: at('shell/handlers/discover.ts'), code: "import.meta.glob(['../../*/shellHandlers.ts'])" },
    // tests and tooling stand outside the rows
    { filename: at('tests/orders/store.test.ts'), code: "import { x } from '../../goods/api'" },
  ],
  invalid: [
    { filename: at('core/api/index.ts'), code: "import { enterpriseApi } from '../../enterprise/api'", errors: [upward('core', 0, 'enterprise', 3, '../../enterprise/api')] },
    { filename: at('core/main.ts'), code: "import '../shell/theme.css'; import('../app/testHooks')", errors: [upward('core', 0, 'shell', 1, '../shell/theme.css'), upward('core', 0, 'app', 10, '../app/testHooks')] },
    { filename: at('core/router/views.ts'), code: "import.meta.glob(['../../*/views/*.vue', '!../../core/views/*.vue'])", errors: [upward('core', 0, '*', 'every', '../../*/views/*.vue')] },
    { filename: at('shell/menu.ts'), code: "export { x } from '../engine'", errors: [upward('shell', 1, 'engine', 2, '../engine')] },
    { filename: at('engine/views/ModuleDetailWindowView.vue'), code: "import { x } from '../../goods/api'", errors: [upward('engine', 2, 'goods', 8, '../../goods/api')] },
    { filename: at('engine/modulePages.ts'), code: "import { x } from '../orderList/listActions'; import { y } from '../products/api'", errors: [upward('engine', 2, 'orderList', 9, '../orderList/listActions'), upward('engine', 2, 'products', 5, '../products/api')] },
    // the order list stands above everything it lists
    { filename: at('orders/store.ts'), code: "import { x } from '../orderList/listConfig'", errors: [upward('orders', 6, 'orderList', 9, '../orderList/listConfig')] },
    { filename: at('customers/store.ts'), code: "import { x } from '../departures/api'", errors: [peer('customers', 'departures', 4, '../departures/api')] },
    { filename: at('goods/store.ts'), code: "import('../costs/api')", errors: [peer('goods', 'costs', 8, '../costs/api')] },
  ],
})
