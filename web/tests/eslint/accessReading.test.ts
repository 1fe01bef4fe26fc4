import path from 'node:path'
import { RuleTester } from 'eslint'
import { describe, it } from 'vitest'
import { accessReading } from '../../eslint/accessReading.js'

RuleTester.describe = describe
RuleTester.it = it
RuleTester.itOnly = it.only

const web = path.resolve(import.meta.dirname, '../..')
const at = (file: string) => path.join(web, file)
const raw = (name: string) => ({ messageId: 'raw', data: { name } })

new RuleTester({ languageOptions: { ecmaVersion: 'latest', sourceType: 'module' } }).run('access-reading', accessReading, {
  valid: [
    { filename: at('shell/useAccess.ts'), code: "import { hasPermission } from '../core/permissions'; hasPermission(u, 'x', f)" },
    { filename: at('core/permissions.ts'), code: 'hasAnyPermission(u, codes, f)' },
    { filename: at('customers/list/useCustomerList.ts'), code: "import { isAdmin } from '../../core/permissions'; const { can } = useAccess(); can(['a', 'b'])" },
  ],
  invalid: [
    { filename: at('customers/list/useCustomerList.ts'), code: "import { hasPermission } from '../../core/permissions'; hasPermission(session.user, 'customer.update')", errors: [raw('hasPermission'), raw('hasPermission')] },
    { filename: at('shell/menu.ts'), code: "import { hasAnyPermission as any } from '../core/permissions'", errors: [raw('hasAnyPermission')] },
    { filename: at('goods/rules.ts'), code: "permissions.hasPermission(user, 'goods.view')", errors: [raw('hasPermission')] },
  ],
})
