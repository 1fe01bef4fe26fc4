// Saving a goods supplier (the page does it, for its own dialog and for the form window): the
// checks, the supplier itself, then the synchronisation of its accounts with the server in the
// fixed order (disable what left the form, update or create in the form's order, set the default).
// A save repeated after a partial synchronisation goes on from where the first stopped: the
// memory knows which new cards were already created (by their keys) and which versions this
// session's own edits produced, so nothing is created twice and no own edit reads as a conflict.
import { errorText } from '../../core/utils/errorText'
import { goodsInventory } from '../api'
import { pageRows } from '../records'
import {
  accountFromServer, accountUpdateBody, newAccountBody, normaliseSupplier, supplierBasicBody, supplierProblem, type SupplierAccount, type SupplierForm,
} from './rules'

export interface SupplierWriteMemory {
  /** A new card's key → the account it created. */
  created: Map<string, string>
  /** `<account id>@<version sent>` → the version the edit produced. */
  versions: Map<string, number>
}

export const newSupplierMemory = (): SupplierWriteMemory => ({ created: new Map(), versions: new Map() })

/** The supplier was written, its accounts not (all). */
export class SupplierPartialSave extends Error {
  override name = 'SupplierPartialSave'
}

export interface SaveContext {
  can: (code: string) => boolean
  accountsEnabled: boolean
  memory: SupplierWriteMemory
}

const listOf = (answer: unknown): unknown[] => (Array.isArray(answer) ? answer : pageRows(answer))

function latestVersion(memory: SupplierWriteMemory, id: string, version: number): number {
  let v = version
  for (let seen = 0; memory.versions.has(`${id}@${v}`) && seen < 1000; seen += 1) v = memory.versions.get(`${id}@${v}`)!
  return v
}

/** Brings the supplier's stored accounts in line with the form's cards; every step awaits the one before. */
export async function syncSupplierAccounts(supplierId: string, cards: readonly SupplierAccount[], memory: SupplierWriteMemory): Promise<void> {
  const current = listOf(await goodsInventory.listGoodsSupplierBankAccounts(supplierId)).map(accountFromServer)
  const known = cards.map((c) => (!c.account_id && memory.created.has(c.idempotency_key) ? { ...c, account_id: memory.created.get(c.idempotency_key)! } : c))
  const kept = new Set(known.map((c) => c.account_id).filter(Boolean))
  for (const old of current) if (old.account_id && !kept.has(old.account_id)) await goodsInventory.disableGoodsSupplierBankAccount(supplierId, old.account_id)
  let chosen: { id: string; isDefault: boolean } | null = null
  for (const card of known) {
    let answer: SupplierAccount
    if (card.account_id) {
      const version = latestVersion(memory, card.account_id, card.version)
      answer = accountFromServer(await goodsInventory.updateGoodsSupplierBankAccount(supplierId, card.account_id, accountUpdateBody(card, version)))
      if (answer.version) memory.versions.set(`${card.account_id}@${version}`, answer.version)
      answer = { ...answer, account_id: answer.account_id || card.account_id }
    } else {
      answer = accountFromServer(await goodsInventory.createGoodsSupplierBankAccount(supplierId, newAccountBody(card), card.idempotency_key))
      if (answer.account_id && card.idempotency_key) memory.created.set(card.idempotency_key, answer.account_id)
      if (answer.account_id && answer.version) memory.versions.set(`${answer.account_id}@0`, answer.version)
    }
    if (card.is_default) chosen = { id: answer.account_id, isDefault: answer.is_default }
  }
  if (chosen?.id && !chosen.isDefault) await goodsInventory.setDefaultGoodsSupplierBankAccount(supplierId, chosen.id)
}

/** Saves the form; gives the success message, or throws with the reason. */
export async function saveGoodsSupplier(form: SupplierForm, context: SaveContext): Promise<string> {
  const supplier = normaliseSupplier(form)
  const problem = supplierProblem(supplier, context.accountsEnabled)
  if (problem) throw new Error(problem)
  const basic = supplierBasicBody(supplier)
  if (supplier.supplier_id) {
    if (!context.can('goods.supplier.update')) throw new Error('暂无编辑商品供应商权限')
    await goodsInventory.updateGoodsSupplier(supplier.supplier_id, basic)
    if (context.accountsEnabled) {
      try {
        await syncSupplierAccounts(supplier.supplier_id, supplier.bank_accounts, context.memory)
      } catch (error) {
        // the supplier itself is written: say so, and that a repeat goes on from where this stopped
        const reason = errorText(error, '收款账户保存失败').trim()
        throw new SupplierPartialSave(`商品供应商资料已保存，收款账户未全部保存：${reason}。再次保存将从中断处继续`)
      }
    }
    return '商品供应商更新成功'
  }
  if (!context.can('goods.supplier.create')) throw new Error('暂无新增商品供应商权限')
  const body = context.accountsEnabled ? { ...basic, bank_accounts: supplier.bank_accounts.map(newAccountBody) } : basic
  await goodsInventory.createGoodsSupplier(body, supplier.idempotency_key)
  return '商品供应商添加成功'
}
