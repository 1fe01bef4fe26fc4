// The permission catalogue the role editor offers: 39 menus, 39 groups and their codes.
// A code listed without a label is labelled by its last segment (see codeLabel).

export interface MenuCode {
  code: string
  label: string
}

export interface PermissionEntry {
  code: string
  label: string
}

export interface PermissionGroup {
  key: string
  label: string
  menu: string
  permissions: readonly PermissionEntry[]
}

export const menuCodes: readonly MenuCode[] = Object.freeze([
  { code: '/dashboard', label: '工作台' },
  { code: '/messages', label: '消息通知' },
  { code: '/customers', label: '客户列表' },
  { code: '/customer-pool', label: '公海' },
  { code: '/intent-customers', label: '意向客户' },
  { code: '/coupons', label: '礼品优惠券' },
  { code: '/huixiao/events', label: '活动列表' },
  { code: '/huixiao/premium-customers', label: '优品客户' },
  { code: '/products', label: '旅游线路' },
  { code: '/tour-departures', label: '团期计划' },
  { code: '/scattered-tour-plans', label: '散客计划' },
  { code: '/ground-agents', label: '供应商管理' },
  { code: '/goods/purchases', label: '商品入库' },
  { code: '/goods/products', label: '商品管理' },
  { code: '/goods/suppliers', label: '商品供应商' },
  { code: '/goods/inventory', label: '库存台账' },
  { code: '/goods/stocktakes', label: '盘点调整' },
  { code: '/orders', label: '旅游订单' },
  { code: '/goods/orders', label: '商品订单' },
  { code: '/finance', label: '收支明细' },
  { code: '/finance/receivable-plan', label: '回款计划' },
  { code: '/finance/receiving-accounts', label: '收款账户' },
  { code: '/finance/payment-configurations', label: '支付配置' },
  { code: '/finance/wechat-merchant', label: '微信商户开通' },
  { code: '/finance/payables', label: '应付管理' },
  { code: '/finance/reconciliation', label: '对账中心' },
  { code: '/finance/operating-report', label: '订单经营统计' },
  { code: '/invoices', label: '发票管理' },
  { code: '/salary', label: '薪资管理' },
  { code: '/attendance', label: '考勤管理' },
  { code: '/work-reports', label: '工作报表' },
  { code: '/approvals', label: '审批管理' },
  { code: '/employees', label: '员工管理' },
  { code: '/stores', label: '门店管理' },
  { code: '/roles', label: '角色权限' },
  { code: '/departments', label: '部门管理' },
  { code: '/settings', label: '企业设置' },
  { code: '/operation-logs', label: '操作日志' },
  { code: '/tickets', label: '支持工单' },
])

// [key, label, menu, codes]; a code is 'code' or 'code label'.
const groupTable: readonly [string, string, string, readonly string[]][] = [
  ['dashboard', '工作台', '/dashboard', ['dashboard.view']],
  ['message', '消息通知', '/messages', ['message.view 查看消息', 'message.read 标记已读', 'message.delete 删除消息', 'message.send 发送消息', 'message.type.view 查看类型', 'message.type.create 创建类型', 'message.type.update 编辑类型', 'message.type.delete 删除类型', 'message.template.view 查看模板', 'message.template.create 创建模板', 'message.template.update 编辑模板', 'message.template.delete 删除模板', 'message.log.view 查看发送日志', 'message.statistics.view 查看统计', 'message.rule.view 查看自动规则', 'message.rule.update 维护自动规则', 'message.sms.account.view 查看短信账户', 'message.sms.ledger.view 查看短信账本', 'message.sms.record.view 查看短信记录', 'message.sms.record.sensitive.view 查看短信敏感内容']],
  ['employee', '员工管理', '/employees', ['employee.view', 'employee.create', 'employee.update', 'employee.delete', 'employee.import', 'employee.export', 'employee.sales_statistics_view 查看销售统计', 'employee.sales_task 销售任务', 'account.view 查看账号', 'account.create 开通账号', 'account.create_store 为本店员工开通账号', 'account.update 编辑账号', 'account.delete 停用账号', 'account.reset_password 重置密码']],
  ['store', '门店管理', '/stores', ['store.view', 'store.create', 'store.update', 'store.delete', 'store.assign_employee 分配员工', 'store.statistics.view 查看门店统计', 'store.merge 合并门店', 'store.profile.update 维护运营资料', 'store.member.view 查看成员', 'store.member.manage 维护成员']],
  ['customer', '客户列表', '/customers', ['customer.view', 'customer.view_store 查看门店客户', 'customer.view_all 查看所有客户', 'customer.create', 'customer.update', 'customer.delete', 'customer.import', 'customer.export', 'customer.follow_up 跟进', 'customer.batch_delete 批量删除', 'customer.batch_assign 批量分配', 'customer.batch_update_store 批量调整门店']],
  ['customer-balance', '客户详情余额', '/customers', ['customer_balance.view 查看余额与流水', 'customer_balance.adjust 调整余额']],
  ['customer-pool', '公海', '/customer-pool', ['customer_pool.view', 'customer_pool.claim 认领', 'customer_pool.rules_update 规则设置', 'customer_pool.log_view 日志查看', 'customer_pool.update 编辑客户', 'customer_pool.batch_delete 批量删除', 'customer_pool.batch_assign 批量分配']],
  ['intent-customer', '意向客户', '/intent-customers', ['intent_customer.view', 'intent_customer.create 登记', 'intent_customer.update', 'intent_customer.delete', 'intent_customer.assign 分配负责人', 'intent_customer.follow_up 跟进', 'intent_customer.convert 转为正式客户', 'intent_customer.import', 'intent_customer.export']],
  ['coupon', '礼品优惠券', '/coupons', ['coupon.view 查看优惠券', 'coupon.create 创建优惠券', 'coupon.update 编辑优惠券', 'coupon.delete 删除优惠券', 'coupon.distribute 发放', 'coupon.redeem 核销优惠券', 'gift.view 查看礼品', 'gift.create 创建礼品', 'gift.update 编辑礼品', 'gift.delete 删除礼品', 'coupon_package.view 查看券包', 'coupon_package.create 创建券包', 'coupon_package.update 编辑券包', 'coupon_package.delete 删除券包', 'coupon_package.status 启停券包', 'coupon_package.issue 发放券包', 'coupon_package.bind 产品绑定']],
  ['marketing', '会销活动', '/huixiao/events', ['huixiao.view 查看会销', 'huixiao.create 创建会销活动', 'huixiao.update 编辑会销活动', 'huixiao.delete 删除会销活动', 'huixiao.invite 邀约管理', 'huixiao.checkin 签到管理', 'huixiao.invitation.delete 删除活动邀约', 'huixiao.stats 统计查看']],
  ['premium-customer', '优品客户', '/huixiao/premium-customers', ['premium_customer.view 查看优品客户', 'premium_customer.update 编辑优品客户规则', 'premium_customer.delete 删除优品客户']],
  ['product', '旅游线路', '/products', ['product.view', 'product.settlement_price 查看结算价', 'product.create', 'product.update', 'product.delete', 'product.export', 'product.type_setting 线路类型设置', 'file.view 预览线路图片/附件', 'file.create 上传线路图片/附件']],
  ['tour-departure', '团期计划', '/tour-departures', ['tour_departure.view', 'tour_departure.create', 'tour_departure.update', 'tour_departure.delete', 'tour_departure.export', 'tour_departure.capacity_confirm 确认或驳回团期容量']],
  ['scattered-tour', '散客计划', '/scattered-tour-plans', ['scattered_tour_plan.view', 'scattered_tour_plan.confirm 确认客户信息']],
  ['ground-agent', '供应商管理', '/ground-agents', ['ground_agent.view 查看地接社', 'ground_agent.create 创建地接社', 'ground_agent.update 编辑地接社', 'ground_agent.delete 删除地接社', 'ground_agent.bank_account.view 查看收款账户', 'ground_agent.bank_account.manage 维护收款账户', 'ground_agent.bank_account.full_view 查看完整收款账号', 'ground_vehicle.view 查看车辆', 'ground_vehicle.create 创建车辆', 'ground_vehicle.update 编辑车辆', 'ground_vehicle.delete 删除车辆']],
  ['order', '订单管理', '/orders', ['order.view', 'order.view_store 查看门店订单', 'order.view_all 查看所有订单', 'order.create', 'order.create_store_customers 为本门店所有客户下单', 'order.create_all_customers 为所有客户下单', 'order.update', 'order.delete', 'order.export', 'order.refund.view 查看退款', 'order.refund.create 申请退款', 'order.refund.to_balance 退款到余额', 'order.payment_voucher.view 查看收款凭证', 'order.payment_voucher.upload 上传收款凭证']],
  ['goods', '商品管理', '/goods/products', ['goods.view 查看商品', 'goods.create 新增商品', 'goods.update 编辑商品', 'goods.delete 删除商品', 'goods.export 导出商品', 'goods.import 导入商品', 'goods.batch.update 批量维护商品', 'goods.price.manage 管理门店价与客户专享价']],
  ['goods-purchase', '商品入库', '/goods/purchases', ['goods.purchase.view 查看入库单', 'goods.purchase.create 创建入库单', 'goods.purchase.confirm 确认入库']],
  ['goods-supplier', '商品供应商', '/goods/suppliers', ['goods.supplier.view 查看商品供应商', 'goods.supplier.create 新增商品供应商', 'goods.supplier.update 编辑商品供应商']],
  ['goods-inventory', '库存台账', '/goods/inventory', ['goods.inventory.view 查看库存', 'goods.inventory.adjust 盘点调整']],
  ['goods-order', '商品订单', '/goods/orders', ['goods_order.price.override 商品销售改价', 'goods_order.analytics 查看商品经营分析', 'goods_order.margin 查看商品成本与毛利', 'goods_order.view 查看商品订单', 'goods_order.create 创建商品订单', 'goods_order.payment 登记商品订单收款', 'goods_order.update 编辑商品订单', 'goods_order.cancel 取消商品订单', 'goods_order.fulfill 发货或核销', 'goods_order.refund 商品售后退款', 'goods_order.export 导出商品订单', 'goods_order.refund.to_balance 商品退款到余额', 'goods_order.outbox.replay 手工重放商品订单死信']],
  ['finance', '收支明细', '/finance', ['finance.view', 'finance.create', 'finance.update', 'finance.delete', 'finance.export', 'finance.audit 确认收款', 'finance.payable.view 查看应付', 'finance.payable.pay 登记应付付款', 'finance.payment_voucher.view 查看付款凭证', 'finance.payment_voucher.upload 上传付款凭证']],
  ['order-settlement', '订单经营结算', '/finance/operating-report', ['finance.order_settlement.view 查看结算与经营统计', 'finance.order_settlement.precheck 执行结算预检', 'finance.order_settlement.finalize 最终确认结算', 'finance.order_settlement.revise 创建结算修订']],
  ['product-base-cost', '线路基础成本', '/products', ['finance.product_base_cost.view 查看成本单与分摊明细', 'finance.product_base_cost.manage 新建草稿、编辑草稿和确认分摊', 'finance.product_base_cost.reallocate 重新分摊未结算成本单', 'finance.product_base_cost.void 作废未结算成本单', 'finance.product_base_cost.revise 批量重分摊并修订结算']],
  ['receiving-account', '收款账户', '/finance/receiving-accounts', ['finance.receiving_account.view 查看收款账户', 'finance.receiving_account.manage 维护收款账户', 'finance.receiving_account.use 使用收款账户', 'finance.receiving_account.reconcile 核对收款账户余额']],
  ['payment-configuration', '支付配置', '/finance/payment-configurations', ['payment.channel.view 查看支付渠道', 'payment.channel.configure 配置支付渠道', 'payment.transaction.view 查看支付流水', 'payment.transaction.query 发起支付查单', 'payment.callback.view 查看支付回调', 'payment.order.create 创建支付订单']],
  ['wechat-merchant', '微信商户开通', '/finance/wechat-merchant', ['payment.merchant.view 查看开通进度', 'payment.merchant.apply 提交开通资料', 'payment.merchant.sensitive.view 查看敏感进件资料']],
  ['cost-claim', '成本报账', '/tour-departures', ['tour_cost_claim.create 提交成本报账', 'tour_cost_claim.view 查看成本报账', 'tour_cost_claim.withdraw 撤回成本报账', 'finance.payable.audit 审核成本报账']],
  ['receivable-plan', '回款计划', '/finance/receivable-plan', ['receivable_plan.view']],
  ['salary', '薪资管理', '/salary', ['salary.view 查看薪资', 'salary.create 新增薪资', 'salary.update 编辑薪资', 'salary.delete 删除薪资', 'salary.export 导出薪资', 'salary.pay 确认发放', 'salary.item.manage 维护薪资项（历史）', 'salary.calculate 核算工资批次（历史）', 'salary.approve 审批工资批次（历史）', 'salary.close 工资批次关账（历史）', 'salary.commission_rule.manage 维护提成规则（历史）', 'salary.plan_assignment.manage 维护薪资方案绑定（历史）', 'salary.source_rule.manage 维护业务计薪规则（历史）', 'salary.source.sync 同步业务计薪来源（历史）', 'salary.source.view 查看本人计薪来源（历史）']],
  ['invoice', '发票管理', '/invoices', ['invoice.view', 'invoice.create', 'invoice.update', 'invoice.delete', 'invoice.export']],
  ['approval', '审批管理', '/approvals', ['approval.view', 'approval.create 发起', 'approval.update', 'approval.decide 审批处理', 'approval.type_setting 类型设置', 'approval.delegate.manage 审批委托管理', 'approval.audit.view 审批审计查看', 'leave.view 查看请假', 'leave.create 提交请假', 'leave.update 修改请假', 'leave.return 销假返岗', 'leave.balance.manage 管理请假额度台账']],
  ['attendance', '考勤管理', '/attendance', ['attendance.view', 'attendance.create 打卡', 'attendance.update', 'attendance.schedule.manage 管理班次与排班', 'attendance.adjustment.create 提交考勤调整', 'attendance.exception.manage 处理考勤异常', 'attendance.month.close 执行考勤月结', 'attendance.month.unlock 解锁考勤月结', 'attendance.export 导出考勤汇总']],
  ['work-report', '工作报表', '/work-reports', ['work_report.view', 'work_report.create 提交', 'work_report.update', 'work_report.delete', 'work_report.template.manage 管理报表模板', 'work_report.review 审阅报表', 'work_report.analytics.view 查看报表分析', 'oa.notification.manage 管理通知失败事件']],
  ['department', '部门管理', '/departments', ['department.view', 'department.create', 'department.update', 'department.delete']],
  ['role', '角色权限', '/roles', ['role.view', 'role.create', 'role.update', 'role.delete']],
  ['settings', '企业设置', '/settings', ['settings.view', 'settings.update 修改']],
  ['ticket', '支持工单', '/tickets', ['ticket.view', 'ticket.create', 'ticket.update', 'ticket.delete', 'ticket.assign 指派', 'ticket.close 关闭', 'ticket.reply 回复工单', 'ticket.satisfaction 评价工单']],
  ['operation-log', '操作日志', '/operation-logs', ['operation_log.view', 'operation_log.export', 'operation_log.delete 清理']],
]
const SEGMENT_LABELS: Record<string, string> = { view: '查看', create: '创建', update: '编辑', delete: '删除', export: '导出', import: '导入' }

function entry(item: string): PermissionEntry {
  const space = item.indexOf(' ')
  if (space > 0) return { code: item.slice(0, space), label: item.slice(space + 1) }
  const last = item.slice(item.lastIndexOf('.') + 1)
  return { code: item, label: SEGMENT_LABELS[last] ?? item }
}

export const permissionGroups: readonly PermissionGroup[] = Object.freeze(
  groupTable.map(([key, label, menu, items]) => Object.freeze({ key, label, menu, permissions: Object.freeze(items.map(entry)) })),
)

function first(groups: readonly PermissionGroup[]): PermissionGroup {
  const [head] = groups
  if (!head) throw new Error('the permission catalogue is empty')
  return head
}

/** Where the editor's menu list opens when nothing is selected. */
export const firstPermissionGroup: PermissionGroup = first(permissionGroups)
